/*
 * An RGBA colour with double channels, opaque black by default.
 */
#pragma once

namespace tilewick {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;
};

}  // namespace tilewick
