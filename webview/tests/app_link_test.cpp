// Work sent to the App through a link after the App is gone is dropped, not run on freed state.
#include "webview/app.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

void run_posted() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(AppLink, WorkSentAfterTheAppIsGoneIsDropped) {
  webview::AppConfig config;
  config.identifier = "eu.quillane.essai";
  auto app = std::make_unique<webview::App>(std::move(config), std::vector<std::string>{"quillane-desktop"});
  const webview::AppLink link = app->link();
  int ran_alive = 0, ran_gone = 0;
  link.post_to_main([&] { ++ran_alive; });
  link.emit("quillane://essai", 1);  // no web view yet: dropped on the main thread
  run_posted();
  EXPECT_EQ(ran_alive, 1);

  link.post_to_main([&] { ++ran_gone; });  // posted before the App goes, run after
  app.reset();
  link.post_to_main([&] { ++ran_gone; });
  link.emit("quillane://essai", 2);
  run_posted();
  EXPECT_EQ(ran_gone, 0);
}

}  // namespace
