// Loaded into the real quillane-desktop with LD_PRELOAD: wraps WebKit's creation of the user
// content manager to add the first-paint script, told by BENCH_FRAME_READY which element makes
// the first screen ready, and prints "first-paint" when the page reports it. The program itself
// is left as it ships; the preload is removed from the environment so that the web process, the
// network process and the agent start without it.
#include "probe.hpp"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cstdio>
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

void on_paint(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::printf("first-paint\n");
  std::fflush(stdout);
}

}  // namespace

extern "C" WebKitUserContentManager* webkit_user_content_manager_new(void) {
  using Create = WebKitUserContentManager* (*)();
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "webkit_user_content_manager_new"));
  if (!real) std::abort();
  WebKitUserContentManager* manager = real();
  const std::string script = bench_startup::first_paint_script(ready_selector());
  WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, us);
  webkit_user_script_unref(us);
  g_signal_connect(manager, "script-message-received::paint", G_CALLBACK(on_paint), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "paint");
  return manager;
}
