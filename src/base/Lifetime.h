#pragma once

#include <cassert>
#include <memory>
#include <utility>

namespace tilewick {

// Lets an owner hand out callbacks that do nothing once the owner is gone: the owner keeps a
// Lifetime member and wraps each callback with guard().
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>()) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  template <typename Function>
  auto guard(Function function) const {
    return [weak = std::weak_ptr<char>(token_), function = std::move(function)](auto&&... args) {
      if (weak.expired()) return;
      function(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<char> token_;
};

#define TILEWICK_ASSERT_MAIN_THREAD(scheduler) \
  assert((scheduler).isMainThread() && "called off the main thread")

}  // namespace tilewick
