#pragma once

#include <string>
#include <vector>

namespace tilewick {

// A call of one of the page's own functions on window, with JSON arguments, made only if the
// page has that function. Handed to the engine as data rather than as a script, a call that
// repeats every second does not leave a newly compiled script behind each time.
struct PageFunctionCall {
  std::string function;                    // a property of window, e.g. "__onNativeActivity"
  std::vector<std::string> jsonArguments;  // each one JSON text

  bool operator==(const PageFunctionCall&) const = default;

  // The arguments as one JSON array: "[1,{...}]".
  std::string argumentsArray() const;
  // The same call as a script: "window.__onNativeActivity?.({...});".
  std::string asScript() const;
};

}  // namespace tilewick
