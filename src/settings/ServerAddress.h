#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tilewick {

// What a campus server address may be: how the settings store saves and reads one, and which
// texts the page may save. The store and the page's settings panel both ask here.

// A server address longer than this is no address anyone typed: stored, it reads as the
// default server; from the page, it is refused.
inline constexpr std::size_t kMaximumServerURLLength = 2048;

// The text a server address is saved as: trimmed, one trailing "/" removed. Nothing for a blank
// text, which removes the saved server so that the default applies again.
std::optional<std::string> savedServerText(const std::string& text);

// The address a stored server text reads as: trimmed, one trailing "/" removed. Nothing when it
// is too long, blank, or no URL reference (no scheme or host is required), so that the default
// server applies.
std::optional<std::string> storedServerAddress(const std::string& stored);

// Whether the page may save this server text: not too long, and either blank (back to the
// default server) or an http or https address with a host.
bool isAcceptableServerText(const std::string& text);

}  // namespace tilewick
