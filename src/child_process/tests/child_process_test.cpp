#include "child_process/child_process.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using child_process::Options;
using child_process::run;

TEST(ChildProcess, OutputOfAStatusZeroRunOnlyWithArgumentsTakenLiterally) {
  EXPECT_EQ(run("printf", {"%s|%s", "$(id) `id`; ls", "a b"}), "$(id) `id`; ls|a b");
  // Standard input is empty and standard error is not captured.
  EXPECT_EQ(run("sh", {"-c", "cat; echo erreur >&2; printf fin"}), "fin");
  EXPECT_EQ(run("sh", {"-c", "printf partiel; exit 3"}), std::nullopt);
  EXPECT_EQ(run("sh", {"-c", "kill -9 $$"}), std::nullopt);
  EXPECT_EQ(run("quillane-programme-absent", {}), std::nullopt);
  EXPECT_EQ(run("/nonexistent/prog", {}), std::nullopt);
  // Large output is read while the program writes it.
  auto big = run("head", {"-c", "1000000", "/dev/zero"});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size(), 1000000u);
}

TEST(ChildProcess, ExtraEnvironmentIsLaidOverTheInheritedOne) {
  ::setenv("QUILLANE_ESSAI_HERITE", "herite", 1);
  ::setenv("QUILLANE_ESSAI_REMPLACE", "ancien", 1);
  Options o;
  o.extra_env = {{"QUILLANE_ESSAI_REMPLACE", "nouveau"}, {"QUILLANE_ESSAI_AJOUT", "a=b c"}};
  EXPECT_EQ(run("sh", {"-c", "printf '%s|%s|%s' \"$QUILLANE_ESSAI_HERITE\" \"$QUILLANE_ESSAI_REMPLACE\" "
                             "\"$QUILLANE_ESSAI_AJOUT\"; env | grep -c '^QUILLANE_ESSAI_REMPLACE='"},
                o),
            "herite|nouveau|a=b c1\n");
}

TEST(ChildProcess, ARunPastItsLimitIsKilledWithItsGroupAndFails) {
  const auto pidfile = std::string(::testing::TempDir()) + "quillane-essai-aide.pid";
  Options o;
  o.limit = 300ms;
  const auto start = std::chrono::steady_clock::now();
  // A helper started in the background and the program itself both hang.
  EXPECT_EQ(run("sh", {"-c", "sleep 30 & echo $! > '" + pidfile + "'; printf debut; sleep 30"}, o), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  std::ifstream in(pidfile);
  pid_t helper = 0;
  in >> helper;
  ASSERT_GT(helper, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ::kill(helper, 0) != 0;
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);

  // Closing its output does not end the wait for the program itself.
  EXPECT_EQ(run("sh", {"-c", "exec >&-; sleep 30"}, o), std::nullopt);
  // Without a limit, a slow program is waited for.
  EXPECT_EQ(run("sh", {"-c", "sleep 0.5; printf lent"}), "lent");
}

TEST(ChildProcess, AHelperLeftHoldingTheOutputDoesNotHoldTheAnswer) {
  Options o;
  o.limit = 20s;
  const auto start = std::chrono::steady_clock::now();
  // The helper keeps the output open for 10 s; the answer must not wait for it. The bound leaves a
  // loaded machine room to start the shell.
  EXPECT_EQ(run("sh", {"-c", "printf pret; sleep 10 2>/dev/null &"}, o), "pret");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
}

}  // namespace
