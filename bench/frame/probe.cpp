// Loaded into the real quillane-desktop with LD_PRELOAD: wraps WebKit's creation of the user
// content manager to add the first-paint script, told by BENCH_FRAME_READY which element makes
// the first screen ready, and prints "first-paint" when the page reports it. The program itself
// is left as it ships; the preload is removed from the environment so that the web process, the
// network process and the agent start without it.
#include "report.hpp"
#include "webkit_probe.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

std::string& ready_selector() {
  static std::string selector;
  return selector;
}

__attribute__((constructor)) void take_environment() {
  if (const char* s = std::getenv("BENCH_FRAME_READY")) ready_selector() = s;
  unsetenv("BENCH_FRAME_READY");
  unsetenv("LD_PRELOAD");
}

void on_paint(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) { bench_startup::first_paint(); }

}  // namespace

extern "C" WebKitUserContentManager* webkit_user_content_manager_new(void) {
  using Create = WebKitUserContentManager* (*)();
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "webkit_user_content_manager_new"));
  if (!real) std::abort();
  WebKitUserContentManager* manager = real();
  bench_startup::install_first_paint(manager, ready_selector(), on_paint);
  return manager;
}
