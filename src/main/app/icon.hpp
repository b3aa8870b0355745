#pragma once
// The default window icon, drawn once into a compiled-in 32 × 32 RGBA image.
#include "webview/config.hpp"

namespace shell::app {

webview::Icon window_icon();

}  // namespace shell::app
