// The codes and call sequences that a software token cannot show, through a small fake module
// that records every call it receives.
#include "test_support.hpp"

#include <cps/cps.hpp>
#include <runtime/runtime.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

// One row of the scenario table: how the fake module behaves, the PIN given, and what must come
// out. Without a PIN, read_card gets nullopt, which is a different case from a wrong PIN.
struct Case {
  const char* scenario;
  std::optional<std::string> pin;
  const char* code;                       // nullptr: the reading succeeds
  std::vector<std::string> must_have;     // trace lines that must appear
  std::vector<std::string> must_not_have; // substrings that must not appear
};

// googletest finds this by argument-dependent lookup when it prints a parameter. It tells whether
// there is a PIN, not its digits.
void PrintTo(const Case& c, std::ostream* os) { *os << c.scenario << (c.pin ? " with PIN" : ""); }

class CpsFakeModule : public ::testing::TestWithParam<Case> {
 protected:
  // Must run before the module is called, because the fake reads both variables from this
  // process's environment at each call. The settings outlive the test, so each fixture test sets
  // its own scenario, and the trace goes to that test's own directory.
  void use(const char* scenario) {
    setenv("FAKE_P11_SCENARIO", scenario, 1);
    setenv("FAKE_P11_TRACE", trace_path().c_str(), 1);
  }
  std::filesystem::path trace_path() const { return dir_.path() / "trace"; }
  std::string trace() const { return cps_test::read_text(trace_path()); }

  cps_test::TempDir dir_;
};

TEST_P(CpsFakeModule, CodesAndCalls) {
  const Case& c = GetParam();
  use(c.scenario);
  // GetParam is const and read_card empties the PIN it is given, so the row's PIN is copied first.
  auto pin = c.pin;
  auto card = cps::read_card(std::move(pin), FAKE_CLASSIC);
  if (c.code == nullptr) {
    ASSERT_TRUE(card) << card.error();
  } else {
    ASSERT_FALSE(card);
    EXPECT_EQ(card.error(), c.code);
  }
  std::string t = trace();
  // The added line feed pins the end of the line, so "slot=7" would not match "slot=70". The
  // forbidden parts are plain substrings: "C_Login" rules out a login with any PIN.
  for (const auto& line : c.must_have) EXPECT_NE(t.find(line + "\n"), std::string::npos) << line << "\n" << t;
  for (const auto& part : c.must_not_have) EXPECT_EQ(t.find(part), std::string::npos) << part << "\n" << t;
}

const std::string kFinal = "C_Finalize";
// 42 is the handle that the fake's C_OpenSession gives out.
const std::string kClose = "C_CloseSession 42";

// The rows follow how far a reading gets before it fails. A failed C_Initialize must not be
// followed by C_Finalize, a refused C_OpenSession leaves no session to close, and a refused login
// needs no logout. Once a session is open, each failure still has to close it and finalise.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, CpsFakeModule,
    ::testing::Values(
        Case{"no-token", std::nullopt, "carte-absente", {"C_GetSlotList present=1", kFinal}, {"C_OpenSession"}},
        Case{"token-not-present", std::nullopt, "carte-absente", {kFinal}, {"C_CloseSession"}},
        Case{"removed", std::nullopt, "carte-absente", {kClose, kFinal}, {}},
        Case{"pin-locked", "1234", "carte-bloquee", {"C_Login pin=1234 user=1", kClose, kFinal}, {"C_Logout"}},
        Case{"ok", "0000", "code-faux", {kClose, kFinal}, {"C_Logout", "CPS_ACTIVITY"}},
        Case{"init-fails", std::nullopt, "lecture-impossible", {"C_Initialize flags=2"}, {kFinal}},
        Case{"list-fails", std::nullopt, "lecture-impossible", {}, {"C_Initialize"}},
        Case{"activity-error", "1234", "lecture-impossible", {"C_Logout", kClose, kFinal}, {}},
        Case{"value-unavailable", std::nullopt, "lecture-impossible", {kClose, kFinal}, {}},
        Case{"no-open-session", std::nullopt, "lecture-impossible", {kFinal}, {"C_OpenSession"}},
        // The first slot, a read-only serial session, never a 17th activity.
        Case{"ok", "1234", nullptr,
             {"C_Initialize flags=2", "C_OpenSession slot=7", "C_OpenSession flags=4",
              "C_FindObjectsInit CPS_ACTIVITY_16_PS private=1", "C_Logout", kClose, kFinal},
             {"CPS_ACTIVITY_17_PS", "slot=9"}},
        Case{"ok", std::nullopt, nullptr, {kClose, kFinal}, {"C_Login", "CPS_ACTIVITY"}}),
    [](const ::testing::TestParamInfo<Case>& p) {
      // Test names may hold only letters, digits and underscores, and must be unique, hence the
      // replaced dashes and the final index. The fourth row becomes "pin_locked_pin_3" and the
      // "ok" row with PIN 1234 "ok_pin_reads_10".
      std::string name = std::string(p.param.scenario) + (p.param.pin ? "_pin" : "") +
                         (p.param.code ? "" : "_reads");
      for (auto& ch : name) if (ch == '-') ch = '_';
      return name + "_" + std::to_string(p.index);
    });

TEST_F(CpsFakeModule, SuccessEndsWithLogoutCloseFinalise) {
  use("ok");
  auto card = cps::read_card(std::string("1234"), FAKE_CLASSIC);
  ASSERT_TRUE(card) << card.error();
  ASSERT_EQ(card->activities.size(), 16u);
  // The fake's values are the object handle, then 0 and 255. Activity 1 has handle 101 and the
  // holder handle 1.
  EXPECT_EQ(card->activities[0], (cps::Bytes{101, 0, 255}));
  EXPECT_EQ(card->holder, (cps::Bytes{1, 0, 255}));
  std::string t = trace();
  // One search string for the three lines, so another call between them would fail the test as
  // well as a wrong order.
  EXPECT_NE(t.find("C_Logout\nC_CloseSession 42\nC_Finalize\n"), std::string::npos) << t;
}

// The fake hands out handle 50 first and handle 1 on the next call, so a holder starting with 50
// proves that the first match was kept.
TEST_F(CpsFakeModule, FirstOfTwoMatchingObjectsIsUsed) {
  use("two-holders");
  auto card = cps::read_card(std::nullopt, FAKE_CLASSIC);
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ(card->holder, (cps::Bytes{50, 0, 255}));
}

TEST_F(CpsFakeModule, ModuleWithTheNewerEntryPoint) {
  use("ok");
  auto card = cps::read_card(std::nullopt, FAKE_INTERFACE);
  ASSERT_TRUE(card) << card.error();
  EXPECT_NE(trace().find("C_GetInterface PKCS 11\n"), std::string::npos) << trace();
}

// std::move is only a cast, so the caller's optional can be inspected after the call: it must
// still hold a string, and that string must be empty.
TEST_F(CpsFakeModule, PinIsWipedFromTheArgument) {
  use("ok");
  std::optional<std::string> pin = "1234";
  auto card = cps::read_card(std::move(pin), FAKE_CLASSIC);
  ASSERT_TRUE(card);
  ASSERT_TRUE(pin.has_value());
  EXPECT_TRUE(pin->empty());
}

TEST_F(CpsFakeModule, UnloadableModulesAreCryptolibAbsente) {
  use("ok");
  auto garbage = dir_.path() / "garbage.so";
  cps_test::write_file(garbage, {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  // Four ways for a module to be unusable: no file, a file that is no library, a library without
  // an entry point, and a directory.
  for (std::string path : {(dir_.path() / "missing.so").string(), garbage.string(),
                           std::string(FAKE_NOENTRY), dir_.path().string()}) {
    auto card = cps::read_card(std::nullopt, path);
    ASSERT_FALSE(card) << path;
    EXPECT_EQ(card.error(), "cryptolib-absente") << path;
  }
  // An empty trace shows that no function of a fake module ran.
  EXPECT_EQ(trace(), "");
}

TEST(CpsCompiledModule, PathIsTheBuildSetting) {
  EXPECT_EQ(cps::module_path(), QUILLANE_CPS_MODULE_FOR_TEST);
  // With a real module at the built-in path the answer would depend on the machine, so the check
  // is skipped there.
  if (std::filesystem::exists(cps::module_path())) GTEST_SKIP() << "a middleware module is installed here";
  EXPECT_EQ(cps::read_card(std::nullopt).error(), "cryptolib-absente");
}

TEST_F(CpsFakeModule, CommandAnswersOnTheBlockingPool) {
  use("ok");
  runtime::Runtime rt(1, 1);
  // Shared between the test and the callback, which may run on another thread.
  auto slot = runtime::OneShot<support::Result<nlohmann::ordered_json>>::make();
  std::optional<std::string> pin = "1234";
  cps::cps_read_card(rt, std::move(pin), [slot](auto r) { slot->fulfil(std::move(r)); }, FAKE_CLASSIC);
  EXPECT_TRUE(pin.has_value() && pin->empty());  // wiped at once, before the worker runs
  auto answer = slot->wait_for(std::chrono::minutes(1));
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(*answer) << answer->error();
  const auto& json = answer->value();
  EXPECT_EQ(json["holder"].dump(), "[1,0,255]");
  EXPECT_EQ(json["activities"].size(), 16u);
}

TEST_F(CpsFakeModule, CommandAnswersEvenWhenTheWorkerNeverRuns) {
  use("ok");
  auto slot = runtime::OneShot<support::Result<nlohmann::ordered_json>>::make();
  {
    // The runtime is already shut down when the request arrives, so the answer cannot come from a
    // normal run of the job. It must be there once the block has destroyed the runtime, which is
    // why the wait below is zero seconds.
    runtime::Runtime rt(1, 1);
    rt.shutdown();
    cps::cps_read_card(rt, std::string("1234"), [slot](auto r) { slot->fulfil(std::move(r)); },
                       FAKE_CLASSIC);
  }
  auto answer = slot->wait_for(std::chrono::seconds(0));
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->error(), "lecture-impossible");
}

}  // namespace
