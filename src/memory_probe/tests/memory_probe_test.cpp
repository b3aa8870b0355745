/*
 * Checks the wording of the status line, then the lines that sample_once really appends to a log
 * in a temporary directory. The samples differ only in how the hook behaves: absent, prompt,
 * without knowledge or too late.
 */
#include <stdlib.h>

#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostic_log/diagnostic_log.hpp"
#include "memory_probe/memory_probe.hpp"
#include "support/testing.hpp"

namespace {

using namespace std::chrono_literals;

TEST(MemoryLine, UnknownAndKnownValues) {
  EXPECT_EQ(memory_probe::memory_line(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
            "[coque] mémoire : coque ?, page ? — session ?, fenêtre ?");
  // false is a known value with its own word, and 0 below is a known figure; only an empty
  // optional gives "?".
  EXPECT_EQ(memory_probe::memory_line(212, 1024, false, false),
            "[coque] mémoire : coque 212 Mo, page 1024 Mo — session active, fenêtre recouverte");
  EXPECT_EQ(memory_probe::memory_line(0, std::nullopt, true, true),
            "[coque] mémoire : coque 0 Mo, page ? — session verrouillée, fenêtre visible");
}

class ProbeLog : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    path_ = diagnostic_log::log_path(root_ / "logs");
  }
  std::vector<std::string> lines() const {
    std::ifstream in(*path_);
    std::vector<std::string> out;
    // Drops the first 21 characters, which stand before the message and vary between runs. A
    // shorter line would make substr throw and fail the test.
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(21));
    return out;
  }
  support::testing::TempDir tmp_{"quillane-probe"};
  std::filesystem::path root_;
  std::optional<std::filesystem::path> path_;
};

TEST_F(ProbeLog, SampleWritesTheWindowStateOrUnknown) {
  memory_probe::sample_once(path_, nullptr);
  memory_probe::sample_once(path_, [](memory_probe::Reply r) { r(false); });
  memory_probe::sample_once(path_, [](memory_probe::Reply r) { r(std::nullopt); });
  // A hook that never answers in time: the line is still written, with "?".
  std::thread late;
  // The hook answers after 100 ms but the sample waits only 10 ms, so the reply arrives once
  // sample_once has returned.
  memory_probe::sample_once(
      path_, [&](memory_probe::Reply r) { late = std::thread([r] { std::this_thread::sleep_for(100ms); r(true); }); },
      10ms);
  // Joining lets the late reply run to its end within the test; destroying a thread that is still
  // joinable would terminate the process.
  late.join();
  const std::vector<std::string> expected = {
      "[coque] mémoire : coque ?, page ? — session ?, fenêtre ?",
      "[coque] mémoire : coque ?, page ? — session ?, fenêtre recouverte",
      "[coque] mémoire : coque ?, page ? — session ?, fenêtre ?",
      "[coque] mémoire : coque ?, page ? — session ?, fenêtre ?",
  };
  // Four samples must give exactly four lines, in call order, so the late answer adds or changes
  // nothing.
  EXPECT_EQ(lines(), expected);
}

}  // namespace
