/*
 * Reads and writes the app's settings as text in a SettingsStore, turning each stored value into a
 * typed one and falling back to a default when it is absent or unreadable. Getters check what they
 * read (clamping opacity, dropping too-small frames, filtering room names, checking schemes and
 * origins), so a hand-edited store still yields values in range. Setters normalize before writing,
 * and every write or removal passes through noteSaved. The two lists, allowed app links and frame
 * media answers, are stored as ";"-separated items of space-separated words; their setters reread
 * the whole list, change it and write it all back.
 */
#include "settings/AppConfig.h"

#include "base/UnicodeText.h"
#include "base/Url.h"
#include "settings/ServerAddress.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

namespace tilewick {
namespace {

// readFrame drops a saved frame whose width or height, taken as a magnitude, is below the minimum
// for its mode.
constexpr double kMinimumMiniWidth = 260;
constexpr double kMinimumMiniHeight = 180;
constexpr double kMinimumFullWidth = 900;
constexpr double kMinimumFullHeight = 580;
constexpr double kMinimumOpacity = 0.65;
constexpr double kMaximumOpacity = 1.0;
constexpr const char* kDefaultRoom = "main";

// Accepts only text that is one whole number after trimming: " 2.5\n" gives 2.5, while "2.5px"
// gives nothing because strtod stops before "px".
std::optional<double> parseNumber(const std::string& text) {
  std::string trimmed = trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
  return value;
}

// to_chars with no format gives the shortest text that reads back to the same double, so 0.8 is
// written as "0.8".
std::string formatNumber(double value) {
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

// "http://host" or "https://host:port", lower case, nothing after the authority.
bool isOriginText(const std::string& text) {
  // start is the length of the scheme prefix, or 0 when neither prefix is there; an empty host is
  // refused too.
  const std::size_t start = text.rfind("https://", 0) == 0 ? 8 : text.rfind("http://", 0) == 0 ? 7 : 0;
  if (start == 0 || text.size() == start) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

const char* mediaDeviceName(MediaDevice device) {
  switch (device) {
    case MediaDevice::Microphone: return "microphone";
    case MediaDevice::Camera: return "camera";
    case MediaDevice::Screen: return "screen";
  }
  return "";
}

std::optional<MediaDevice> mediaDeviceNamed(const std::string& name) {
  for (MediaDevice device : {MediaDevice::Microphone, MediaDevice::Camera, MediaDevice::Screen}) {
    if (name == mediaDeviceName(device)) return device;
  }
  return std::nullopt;
}

// The words of each non-empty item of a ";"-separated list.
std::vector<std::vector<std::string>> splitWordLists(const std::string& text) {
  // The loop runs once past the last ";" so the final item is read; end clamps find's npos to the
  // text's size.
  std::vector<std::vector<std::string>> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::istringstream words(std::string(text, start, end - start));
    start = end + 1;
    std::vector<std::string> item{std::istream_iterator<std::string>(words),
                                  std::istream_iterator<std::string>()};
    if (!item.empty()) items.push_back(std::move(item));
  }
  return items;
}

double clampOpacity(double value) {
  // std::max(NaN, 0.65) returns its first argument because every comparison with NaN is false, so
  // NaN must be caught before clamping.
  if (std::isnan(value)) return kMinimumOpacity;
  return std::min(std::max(value, kMinimumOpacity), kMaximumOpacity);
}

}  // namespace

// Rect{10, 20, 300.5, 200} gives "{{10, 20}, {300.5, 200}}", which rectFromString reads back.
std::string rectToString(const Rect& rect) {
  return "{{" + formatNumber(rect.x) + ", " + formatNumber(rect.y) + "}, {" +
         formatNumber(rect.width) + ", " + formatNumber(rect.height) + "}}";
}

// Takes the first four numbers it finds and skips every other character, so braces, commas and
// spaces may vary.
Rect rectFromString(const std::string& text) {
  std::vector<double> numbers;
  const char* cursor = text.c_str();
  const char* end = cursor + text.size();
  while (cursor < end && numbers.size() < 4) {
    bool startsNumber = std::isdigit(static_cast<unsigned char>(*cursor)) ||
                        ((*cursor == '-' || *cursor == '+' || *cursor == '.') && cursor + 1 < end &&
                         (std::isdigit(static_cast<unsigned char>(cursor[1])) || cursor[1] == '.'));
    if (!startsNumber) {
      ++cursor;
      continue;
    }
    char* after = nullptr;
    double value = std::strtod(cursor, &after);
    // A start such as ".." passes the test above but strtod reads nothing there, so the cursor
    // moves on by one character.
    if (after == cursor) {
      ++cursor;
      continue;
    }
    // Infinite or NaN "numbers" (from a hand-edited file) read as missing.
    numbers.push_back(std::isfinite(value) ? value : 0);
    cursor = after;
  }
  // Missing numbers become 0: "{{10, 20}}" gives a zero width and height, which readFrame then
  // drops.
  numbers.resize(4, 0);
  return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

AppConfig::AppConfig(SettingsStore& store, ServerEndpoints endpoints, std::string appVersion)
    : store_(store), endpoints_(std::move(endpoints)),
      appVersion_(appVersion.empty() ? kFallbackAppVersion : std::move(appVersion)) {}

std::string AppConfig::serverURL() const {
  auto stored = store_.read(serverKey);
  if (!stored) return defaultServerURL();
  // A stored address that storedServerAddress cannot use reads as the default, as an absent one
  // does.
  return storedServerAddress(*stored).value_or(defaultServerURL());
}

void AppConfig::setServerURL(const std::string& value) {
  if (auto text = savedServerText(value)) {
    storeWrite(serverKey, *text);
  } else {
    // Removing the key makes later reads return the default address.
    storeRemove(serverKey);
  }
}

std::string AppConfig::roomID() const {
  auto stored = store_.read(roomKey);
  if (!stored) return kDefaultRoom;
  std::string trimmed = trimWhitespaceAndNewlines(*stored);
  // Blank text reads as the default room; sanitizeRoom also gives the default when no allowed
  // character remains.
  if (trimmed.empty()) return kDefaultRoom;
  return sanitizeRoom(trimmed);
}

void AppConfig::setRoomID(const std::string& value) { storeWrite(roomKey, sanitizeRoom(value)); }

bool AppConfig::lastMiniMode() const { return readBoolean(lastMiniModeKey, false); }
void AppConfig::setLastMiniMode(bool value) { writeBoolean(lastMiniModeKey, value); }

bool AppConfig::lastMiniPinned() const { return readBoolean(lastMiniPinnedKey, true); }
void AppConfig::setLastMiniPinned(bool value) { writeBoolean(lastMiniPinnedKey, value); }

std::optional<Rect> AppConfig::savedMiniWindowFrame() const {
  return readFrame(miniFrameKey, kMinimumMiniWidth, kMinimumMiniHeight);
}

void AppConfig::setSavedMiniWindowFrame(const std::optional<Rect>& value) {
  if (!value) {
    storeRemove(miniFrameKey);
    return;
  }
  storeWrite(miniFrameKey, rectToString(*value));
}

std::optional<Rect> AppConfig::savedFullWindowFrame() const {
  return readFrame(fullFrameKey, kMinimumFullWidth, kMinimumFullHeight);
}

void AppConfig::setSavedFullWindowFrame(const Rect& value) {
  storeWrite(fullFrameKey, rectToString(value));
}

std::string AppConfig::startupMode() const {
  auto stored = store_.read(startupModeKey);
  if (stored && (*stored == "mini" || *stored == "full")) return *stored;
  return "remember";
}

void AppConfig::setStartupMode(const std::string& value) {
  bool known = value == "mini" || value == "full" || value == "remember";
  storeWrite(startupModeKey, known ? value : "remember");
}

double AppConfig::miniWindowOpacity() const {
  auto stored = store_.read(miniOpacityKey);
  if (!stored) return 1.0;
  // Absent text reads as fully opaque, but unreadable text reads as 0 and clamps to 0.65; "2"
  // reads as 1.0.
  return clampOpacity(parseNumber(*stored).value_or(0));
}

// Clamped before saving, so 0.3 is stored as "0.65".
void AppConfig::setMiniWindowOpacity(double value) {
  storeWrite(miniOpacityKey, formatNumber(clampOpacity(value)));
}

bool AppConfig::activityMonitorEnabled() const {
  return readBoolean(activityMonitorEnabledKey, true);
}
void AppConfig::setActivityMonitorEnabled(bool value) {
  writeBoolean(activityMonitorEnabledKey, value);
}

std::vector<std::vector<std::string>> AppConfig::readWordLists(const char* key) const {
  auto stored = store_.read(key);
  if (!stored) return {};
  return splitWordLists(*stored);
}

std::vector<AllowedAppLink> AppConfig::allowedAppLinks() const {
  std::vector<AllowedAppLink> links;
  for (const std::vector<std::string>& words : readWordLists(allowedLinkSchemesKey)) {
    // Items are never empty, since splitWordLists drops blank ones, so front() has a word to read.
    const std::string scheme = asciiLowercase(words.front());
    const std::string origin = words.size() > 1 ? words[1] : std::string();
    // One item that is not a scheme and an origin means the text was not written as such a list.
    if (words.size() > 2 || !isUrlSchemeName(scheme) || (!origin.empty() && !isOriginText(origin))) {
      return {};
    }
    const AllowedAppLink link{scheme, origin};
    // Repeated items are kept once: "zoom;zoom" gives one link.
    if (std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
  }
  return links;
}

void AppConfig::allowAppLink(const std::string& scheme, const std::string& origin) {
  const AllowedAppLink link{asciiLowercase(scheme), origin};
  // isOriginText refuses empty text, so only links with an origin are added here, though the list
  // read back may hold links without one.
  if (!isUrlSchemeName(link.scheme) || !isOriginText(origin)) return;
  // A stored list that reads as malformed comes back empty, so the rewrite below leaves only this
  // link.
  std::vector<AllowedAppLink> links = allowedAppLinks();
  if (std::find(links.begin(), links.end(), link) != links.end()) return;
  links.push_back(link);
  std::string text;
  for (const AllowedAppLink& item : links) {
    text += item.origin.empty() ? item.scheme : item.scheme + " " + item.origin;
    text += ';';
  }
  storeWrite(allowedLinkSchemesKey, text);
}

std::vector<MediaAnswer> AppConfig::frameMediaAnswers() const {
  std::vector<MediaAnswer> answers;
  for (const std::vector<std::string>& words : readWordLists(frameMediaAnswersKey)) {
    std::optional<MediaDevice> device = words.size() == 3 ? mediaDeviceNamed(words[1]) : std::nullopt;
    const bool allowed = words.size() == 3 && words[2] == "allow";
    const bool denied = words.size() == 3 && words[2] == "deny";
    // Each item must be exactly "origin device allow" or "origin device deny"; one item of any
    // other shape empties the whole list.
    if (!device || !isOriginText(words[0]) || (!allowed && !denied)) return {};
    answers.push_back(MediaAnswer{words[0], *device, allowed});
  }
  return answers;
}

void AppConfig::rememberFrameMediaAnswer(const MediaAnswer& answer) {
  if (!isOriginText(answer.origin)) return;
  std::vector<MediaAnswer> answers = frameMediaAnswers();
  // A newer answer for the same origin and device replaces the older one and moves to the end.
  std::erase_if(answers, [&answer](const MediaAnswer& known) {
    return known.origin == answer.origin && known.device == answer.device;
  });
  answers.push_back(answer);
  std::string text;
  for (const MediaAnswer& item : answers) {
    text += item.origin + " " + mediaDeviceName(item.device) + (item.allowed ? " allow;" : " deny;");
  }
  storeWrite(frameMediaAnswersKey, text);
}

void AppConfig::clearFrameMediaAnswers() {
  // Reading first means that with nothing stored no removal runs and noteSaved sees no outcome.
  if (store_.read(frameMediaAnswersKey)) storeRemove(frameMediaAnswersKey);
}

std::string AppConfig::sanitizeRoom(const std::string& text) {
  static constexpr std::string_view allowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::string room;
  // Every byte of a multi-byte UTF-8 sequence is outside the ASCII set, so walking bytes drops
  // exactly the scalars that walking characters would.
  for (char c : text) {
    if (allowed.find(c) == std::string_view::npos) continue;
    room += c;
    // Stops at kMaximumRoomLength kept characters; with "Team Room#1" only "TeamRoom1" is kept.
    if (room.size() == kMaximumRoomLength) break;
  }
  return room.empty() ? kDefaultRoom : room;
}

void AppConfig::storeWrite(const char* key, const std::string& value) {
  noteSaved(store_.write(key, value));
}

void AppConfig::storeRemove(const char* key) { noteSaved(store_.remove(key)); }

void AppConfig::noteSaved(bool saved) {
  // Only the first failed save calls onSaveFailed; saveFailed_ is not cleared here, so later
  // failures stay silent.
  if (saved || saveFailed_) return;
  saveFailed_ = true;
  if (onSaveFailed) onSaveFailed();
}

bool AppConfig::readBoolean(const char* key, bool whenAbsent) const {
  auto stored = store_.read(key);
  if (!stored) return whenAbsent;
  // Trimmed and lowercased first, so " Yes\n" reads as true and "0" as false.
  std::string text = asciiLowercase(trimWhitespaceAndNewlines(*stored));
  if (text == "true" || text == "yes") return true;
  if (text == "false" || text == "no") return false;
  // Numbers read the way a boolean setting always has: anything but zero is true. Text that
  // is neither reads as if the setting were not there.
  if (auto number = parseNumber(text)) return *number != 0;
  return whenAbsent;
}

void AppConfig::writeBoolean(const char* key, bool value) {
  storeWrite(key, value ? "true" : "false");
}

std::optional<Rect> AppConfig::readFrame(const char* key, double minimumWidth,
                                         double minimumHeight) const {
  auto stored = store_.read(key);
  if (!stored || stored->empty()) return std::nullopt;
  Rect rect = rectFromString(*stored);
  // Sizes are compared by magnitude, so the sign of a stored width or height does not decide
  // whether the frame is kept.
  if (std::abs(rect.width) < minimumWidth || std::abs(rect.height) < minimumHeight) {
    return std::nullopt;
  }
  return rect;
}

}  // namespace tilewick
