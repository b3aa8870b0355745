#include "app/icon.hpp"

#include <array>
#include <cstdint>

namespace shell::app {
namespace {

constexpr int kSize = 32;
using Pixels = std::array<std::uint8_t, kSize * kSize * 4>;

// The product mark: a gold quill stroke on a dark rounded square.
constexpr Pixels draw() {
  Pixels p{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      auto* px = &p[static_cast<std::size_t>((y * kSize + x) * 4)];
      // Rounded corners of radius 7.
      int cx = x < 7 ? 7 - x : x > 24 ? x - 24 : 0;
      int cy = y < 7 ? 7 - y : y > 24 ? y - 24 : 0;
      if (cx * cx + cy * cy > 49) continue;
      px[0] = 0x0d; px[1] = 0x10; px[2] = 0x16; px[3] = 0xff;
      // A diagonal band from bottom left to top right, widening towards the top: the quill.
      int d = (x + y) - 31;       // distance across the diagonal, in half-pixels
      int along = x - y;          // position along it
      int half = 1 + (along + 24) / 12;
      if (along > -22 && along < 20 && d >= -half && d <= half) {
        px[0] = 0xe8; px[1] = 0xbd; px[2] = 0x6a;
      }
    }
  }
  return p;
}

constexpr Pixels kPixels = draw();

}  // namespace

webview::Icon window_icon() { return webview::Icon{kSize, kSize, kPixels}; }

}  // namespace shell::app
