// The intake of mailto: links: its parsing against Node's URL parser, and queuing, events and
// focus as the page sees them.
#include "default_mail/default_mail.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Arguments as a desktop or another local process may hand them over.
const std::vector<std::string> kArgs = {
    "mailto:a@exemple.fr",
    "MAILTO:A@Exemple.fr?subject=Bonjour",
    "MaIlTo:b@x.fr",
    "  mailto:d@x.fr?subject=a b#c d \n",
    "mailto:a b?x y#z w",
    "mailto:a b ?x",
    "mailto:é@x.fr?subject=été#à",
    "mailto:a\x01" "b?c\x7f" "d#e\x1f" "f`g",
    "mailto:x?a\"<>`{}|^'#a\"<>`{}|^'",
    "mai\tlto:e@x.fr",
    "mailto:a@x.fr\t?sub\nject=\rz",
    "\x01\x02mailto:f@x.fr\x7f",
    "mailto:a%zz%41?%%#%",
    "mailto:a?b?c#d#e",
    "mailto:a\xc2\xa0" "b\xe2\x80\xa8" "c",
    "mailto:",
    "mailto:?#",
    "mailto:a\\b@x.fr",
    "mailto:<script>alert(1)</script>",
    "mailto:\"); alert(1); (\"@x.fr",
};

// Not mailto: links, or not read by the in-tree parser.
const std::vector<std::string> kDropped = {
    "https://exemple.fr", "a@exemple.fr", "/home/u/doc.pdf", "--automation", "file:///tmp/a",
    "mailtox:a@x.fr", "1mailto:a@x.fr", "mailto", "mai lto:a@x.fr", "mailto:a@x.fr\xff", "\xe9mailto:a",
    // An authority or a path from "/": the standard reads these with rules of their own.
    "mailto://h/p", "mailto:/a/../b",
};

// Node's serialisation of each argument ("" when it does not parse).
std::vector<std::string> node_hrefs(const std::vector<std::string>& args) {
  std::string script = "const a = JSON.parse(process.argv[1]); console.log(JSON.stringify(a.map((s) => { "
                       "try { return new URL(s).href; } catch { return ''; } })));";
  const nlohmann::json in = args;
  // Arguments by the environment: no quoting of the table into a command line.
  ::setenv("ESSAI_SCRIPT", script.c_str(), 1);
  ::setenv("ESSAI_ARGS", in.dump().c_str(), 1);
  FILE* p = ::popen((std::string(NODE_EXECUTABLE) + " -e \"$ESSAI_SCRIPT\" \"$ESSAI_ARGS\"").c_str(), "r");
  if (p == nullptr) return {};
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return nlohmann::json::parse(out).get<std::vector<std::string>>();
}

TEST(Mailto, ArgumentsAreReadAsNodesUrlParserReadsThem) {
  const auto want = node_hrefs(kArgs);
  ASSERT_EQ(want.size(), kArgs.size());
  const auto got = default_mail::mailtos_from_args(kArgs);
  EXPECT_EQ(got, want);
  for (const auto& arg : kDropped) EXPECT_EQ(default_mail::mailtos_from_args({arg}), std::vector<std::string>{}) << arg;
  // Order is kept, and only the links are kept.
  EXPECT_EQ(default_mail::mailtos_from_args({"mailto:b@x.fr", "file:///tmp/a", "MAILTO:c@x.fr"}),
            (std::vector<std::string>{"mailto:b@x.fr", "mailto:c@x.fr"}));
}

struct Recorder {
  std::mutex m;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  int focus = 0;
  default_mail::App app() {
    default_mail::App a;
    a.pending = std::make_shared<default_mail::PendingMailto>();
    a.emit = [this](const std::string& e, const nlohmann::json& p) {
      std::lock_guard lock(m);
      events.emplace_back(e, p);
    };
    a.focus_window = [this] {
      std::lock_guard lock(m);
      ++focus;
    };
    return a;
  }
};

TEST(Mailto, LinksAreQueuedAnnouncedInOrderAndFocusTheWindowOnce) {
  Recorder r;
  const auto app = r.app();
  default_mail::on_launch_args(app, {"mailto:a@x.fr", "https://x.fr", "MAILTO:b@x.fr?subject=a b"});
  EXPECT_EQ(app.pending->urls, (std::vector<std::string>{"mailto:a@x.fr", "mailto:b@x.fr?subject=a%20b"}));
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0], (std::pair<std::string, nlohmann::json>{"quillane-mailto://open", "mailto:a@x.fr"}));
  EXPECT_EQ(r.events[1].second, "mailto:b@x.fr?subject=a%20b");
  EXPECT_EQ(r.focus, 1);

  // No link: only the window comes forward.
  default_mail::on_launch_args(app, {});
  default_mail::on_launch_args(app, {"a@x.fr", "/tmp/f"});
  EXPECT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.focus, 3);
  // The same link twice is kept twice; taking empties the queue, announced or not.
  default_mail::on_opened(app, {"mailto:a@x.fr", "https://x.fr"});
  EXPECT_EQ(default_mail::take_pending_mailto(*app.pending),
            (std::vector<std::string>{"mailto:a@x.fr", "mailto:b@x.fr?subject=a%20b", "mailto:a@x.fr"}));
  EXPECT_EQ(default_mail::take_pending_mailto(*app.pending), std::vector<std::string>{});
  default_mail::on_opened(app, {"https://x.fr"});
  EXPECT_EQ(r.focus, 4);
}

TEST(Mailto, SecondStartsFromOtherThreadsLoseNoLink) {
  Recorder r;
  const auto app = r.app();
  std::vector<std::thread> threads;
  std::vector<std::string> taken;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&app, t] {
      for (int i = 0; i < 200; ++i)
        default_mail::on_launch_args(app, {"mailto:" + std::to_string(t) + "-" + std::to_string(i) + "@x.fr"});
    });
  for (int i = 0; i < 50; ++i) {
    auto part = default_mail::take_pending_mailto(*app.pending);
    taken.insert(taken.end(), part.begin(), part.end());
  }
  for (auto& th : threads) th.join();
  auto rest = default_mail::take_pending_mailto(*app.pending);
  taken.insert(taken.end(), rest.begin(), rest.end());
  EXPECT_EQ(taken.size(), 800u);
  EXPECT_EQ(r.events.size(), 800u);
  EXPECT_EQ(r.focus, 800);
}

}  // namespace
