/*
 * Checks which launch arguments count as mailto URLs and how they are rewritten, then what
 * on_launch_args does to the pending list, the events and the window focus.
 */
#include "main/mailto.hpp"

#include "test_host.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Mailto, KeepsMailtoUrlsInTheirSerialisedForm) {
  // Each pair holds the arguments and the URLs expected from them. In the seventh, the outer
  // spaces and the line break are trimmed, and the inner spaces of the query and the fragment
  // become %20.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{}, {}},
      {{"mailto:a@exemple.fr"}, {"mailto:a@exemple.fr"}},
      {{"MAILTO:A@Exemple.fr?subject=Bonjour"}, {"mailto:A@Exemple.fr?subject=Bonjour"}},
      {{"https://exemple.fr", "a@exemple.fr", "/home/u/doc.pdf", "--automation"}, {}},
      {{"mailto:b@x.fr", "file:///tmp/a", "mailto:c@x.fr"}, {"mailto:b@x.fr", "mailto:c@x.fr"}},
      {{"  mailto:d@x.fr?subject=a b#c d \n"}, {"mailto:d@x.fr?subject=a%20b#c%20d"}},
      {{"mailto:é@x.fr?subject=été"}, {"mailto:%C3%A9@x.fr?subject=%C3%A9t%C3%A9"}},
      {{"mailto:a@x.fr\xff"}, {}},
      {{"mai\tlto:e@x.fr"}, {"mailto:e@x.fr"}},
      {{"mailtox:a@x.fr", "1mailto:a@x.fr", "mailto"}, {}},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(shell::mailtos_from_args(in), want);
}

TEST(Mailto, LaunchArgumentsAreQueuedAnnouncedAndFocusTheWindowOnce) {
  runtime::Runtime rt(1, 1);
  RecordingHost host;
  shell::Shell sh{rt, host, {}};
  shell::on_launch_args(sh, {"mailto:a@x.fr", "https://x.fr", "mailto:b@x.fr"});
  EXPECT_EQ(sh.state.pending_mailto->urls, (std::vector<std::string>{"mailto:a@x.fr", "mailto:b@x.fr"}));
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0].first, "quillane-mailto://open");
  EXPECT_EQ(host.events[0].second, "mailto:a@x.fr");
  EXPECT_EQ(host.events[1].second, "mailto:b@x.fr");
  // Two URLs give two events but a single focus request.
  EXPECT_EQ(host.focus_requests, 1);

  // A launch without arguments emits nothing, yet still brings the window forward: the count goes
  // from 1 to 2.
  shell::on_launch_args(sh, {});
  EXPECT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.focus_requests, 2);
}

}  // namespace
