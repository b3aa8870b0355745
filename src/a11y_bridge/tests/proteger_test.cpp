/*
 * Drives the guard against the real toolkit classes, with the test itself standing in for the
 * bridge. Each test fills both hooks, runs the guard while capturing standard error, then checks
 * the hooks and the output. The class structures and the bridge's global are shared by the whole
 * process, so what one test leaves in them is there for the next.
 */
#include <atk/atk.h>

#include <regex>

#include <gtest/gtest.h>

#include "a11y_bridge/a11y_bridge.hpp"

// What an accessibility bridge publishes; null here means "a bridge without bus".
extern "C" {
// Exported under this exact name because the guard finds it by a lookup at run time.
__attribute__((visibility("default"))) void* spi_global_app_data = nullptr;
}

namespace {

void fake_embed(AtkSocket*, const gchar*) {}
gchar* fake_object_id(AtkPlug*) { return nullptr; }

// Installs the hooks as a bridge does.
std::pair<AtkSocketClass*, AtkPlugClass*> bridge_hooks() {
  auto* socket = static_cast<AtkSocketClass*>(g_type_class_ref(ATK_TYPE_SOCKET));
  auto* plug = static_cast<AtkPlugClass*>(g_type_class_ref(ATK_TYPE_PLUG));
  socket->embed = fake_embed;
  plug->get_object_id = fake_object_id;
  return {socket, plug};
}

TEST(Proteger, WithoutBusClearsBothHooksOnceWithOneLine) {
  auto [socket, plug] = bridge_hooks();
  testing::internal::CaptureStderr();
  a11y_bridge::proteger();
  const std::string first = testing::internal::GetCapturedStderr();
  EXPECT_EQ(socket->embed, nullptr);
  EXPECT_EQ(plug->get_object_id, nullptr);
  EXPECT_TRUE(std::regex_match(first, std::regex("\\[coque\\] pont d'accessibilité sans bus : crochets "
                                                 "AtkSocket/AtkPlug retirés en \\d+ µs \\(quillane-daf8d8a4c296\\)\n")))
      << first;

  // Both slots are already null, so the second call removes nothing and prints nothing.
  testing::internal::CaptureStderr();
  a11y_bridge::proteger();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Proteger, ActiveBridgeKeepsTheHooks) {
  int app_data = 0;
  spi_global_app_data = &app_data;
  auto [socket, plug] = bridge_hooks();
  testing::internal::CaptureStderr();
  a11y_bridge::proteger();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(socket->embed, fake_embed);
  EXPECT_EQ(plug->get_object_id, fake_object_id);
  // The pointer refers to a local of this test and must not outlive it.
  spi_global_app_data = nullptr;
}

}  // namespace
