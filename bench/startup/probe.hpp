#pragma once
// The first-paint script compiled into the start-up programs (first_paint.js), optionally told
// which element makes the screen ready.
#include <string>

extern "C" {
extern const char bench_first_paint_js[];
extern const char bench_first_paint_js_end[];
}

namespace bench_startup {

// The script; with a non-empty CSS selector, the first paint counted is the one after that
// element appears.
inline std::string first_paint_script(const std::string& ready_selector = {}) {
  std::string script;
  if (!ready_selector.empty()) {
    script = "var benchReadySelector = \"";
    for (char c : ready_selector) {
      if (c == '"' || c == '\\') script += '\\';
      if (c != '\n') script += c;
    }
    script += "\";\n";
  }
  return script + std::string(bench_first_paint_js, bench_first_paint_js_end);
}

}  // namespace bench_startup
