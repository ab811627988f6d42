#include "base/PageFunctionCall.h"

namespace tilewick {
namespace {

std::string joined(const std::vector<std::string>& texts) {
  std::string list;
  for (const std::string& text : texts) {
    if (!list.empty()) list += ',';
    list += text;
  }
  return list;
}

}  // namespace

std::string PageFunctionCall::argumentsArray() const { return "[" + joined(jsonArguments) + "]"; }

// A JSON text is a valid script expression as it stands, so the arguments go in unchanged.
std::string PageFunctionCall::asScript() const {
  return "window." + function + "?.(" + joined(jsonArguments) + ");";
}

}  // namespace tilewick
