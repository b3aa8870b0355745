#pragma once
// The first-paint script installed straight on a WebKit content manager (for programs that see
// WebKit itself: the minimal baseline and the probe preloaded into the shell). `on_paint` gets
// the page's report through the "paint" message handler.
#include "probe.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace bench_startup {

inline void install_first_paint(WebKitUserContentManager* manager, const std::string& ready_selector,
                                void (*on_paint)(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer)) {
  const std::string script = first_paint_script(ready_selector);
  WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, us);
  webkit_user_script_unref(us);
  g_signal_connect(manager, "script-message-received::paint", G_CALLBACK(on_paint), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "paint");
}

}  // namespace bench_startup
