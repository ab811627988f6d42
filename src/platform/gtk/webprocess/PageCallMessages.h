#pragma once

// What the client and its module in the engine's web process say to each other.
namespace tilewick::page_call_messages {

// The module's file, looked for in the folder the engine loads it from.
inline constexpr const char* kModuleFile = "tilewick-page-calls.so";
// Client to page: "(sss)" — the origin the top document must have when the call arrives, the
// name of the page's function on window, and its arguments as one JSON array.
inline constexpr const char* kCall = "tilewick-page-call";
// Page to client, no parameters: the module runs in this page, so calls may come as messages.
inline constexpr const char* kReady = "tilewick-page-calls-ready";

}  // namespace tilewick::page_call_messages
