// The reader against a real PKCS#11 module: a softhsm2 token with data objects written by
// pkcs11-tool, each test with its own token directory.
#include "test_support.hpp"

#include <cps/cps.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace {

using cps::Bytes;
using cps_test::run;

class CpsSoftToken : public ::testing::Test {
 protected:
  // Builds a fresh token for each test: configuration file, token directory, then initialisation.
  // The order matters, because the utility finds the directory through SOFTHSM2_CONF.
  void SetUp() override {
    auto conf = dir_.path() / "softhsm2.conf";
    std::filesystem::create_directory(dir_.path() / "tokens");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // utility reads it.
    std::ofstream(conf) << "directories.tokendir = " << (dir_.path() / "tokens").string() << "\n"
                        << "objectstore.backend = file\nlog.level = ERROR\n";
    // Reaches both the command-line tools, which inherit it, and the module loaded into this
    // process.
    setenv("SOFTHSM2_CONF", conf.c_str(), 1);
    run(std::string(SOFTHSM2_UTIL) + " --init-token --free --label CPS --pin 1234 --so-pin 5678");
  }

  // Logs in for every command, since private objects cannot be written without it.
  std::string tool() const {
    return std::string(PKCS11_TOOL) + " --module " + SOFTHSM2_MODULE +
           " --token-label CPS --login --pin 1234";
  }

  // A data object on the token; public unless `private_object`.
  void put(const std::string& label, const Bytes& value, bool private_object = false) {
    // One scratch file, overwritten for each object; the tool has copied it to the token by the
    // time run returns.
    auto file = dir_.path() / "value.bin";
    cps_test::write_file(file, value);
    run(tool() + " --write-object " + file.string() + " --type data --label " + label +
        (private_object ? " --private" : ""));
  }

  void put_records() {
    put("CPS_NAME_PS", holder_);
    put("CPS_INFO_PS", professional_);
  }

  // The number is part of the value, so a test can tell which activity it got back.
  static Bytes activity(int i) { return {static_cast<unsigned char>(i), 0xA0}; }
  // Two digits, padded with a zero: 4 gives "CPS_ACTIVITY_04_PS" and 16 gives
  // "CPS_ACTIVITY_16_PS".
  static std::string activity_label(int i) {
    return std::string("CPS_ACTIVITY_") + (i < 10 ? "0" : "") + std::to_string(i) + "_PS";
  }

  support::Result<cps::CpsCardRaw> read(std::optional<std::string> pin) {
    return cps::read_card(std::move(pin), SOFTHSM2_MODULE);
  }

  cps_test::TempDir dir_;
  // The 0 at the start and the 255 at the end would show a value cut at a zero byte or decoded as
  // text.
  const Bytes holder_{0, 'M', 'A', 255};
  const Bytes professional_{1, 2, 0, 255, 3};
};

TEST_F(CpsSoftToken, PublicRecordsWithoutPinAndNoLogin) {
  put_records();
  // A private activity is on the token, yet without a PIN the reading must succeed with an empty
  // list rather than fail.
  put(activity_label(1), activity(1), true);
  auto card = read(std::nullopt);
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ(card->holder, holder_);
  EXPECT_EQ(card->professional, professional_);
  EXPECT_TRUE(card->activities.empty());
}

TEST_F(CpsSoftToken, ActivitiesStopAtTheFirstGap) {
  put_records();
  // Activity 3 is missing, so activity 4 must not be returned although it exists.
  for (int i : {1, 2, 4}) put(activity_label(i), activity(i), true);
  auto card = read("1234");
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ(card->activities, (std::vector<Bytes>{activity(1), activity(2)}));
}

TEST_F(CpsSoftToken, SixteenActivitiesAtMost) {
  put_records();
  // One more than the limit; the last value returned must be that of activity 16.
  for (int i = 1; i <= 17; ++i) put(activity_label(i), activity(i), true);
  auto card = read("1234");
  ASSERT_TRUE(card) << card.error();
  ASSERT_EQ(card->activities.size(), 16u);
  EXPECT_EQ(card->activities.back(), activity(16));
}

TEST_F(CpsSoftToken, WrongPinIsCodeFaux) {
  put_records();
  put(activity_label(1), activity(1), true);
  auto card = read("9999");
  ASSERT_FALSE(card);
  EXPECT_EQ(card.error(), "code-faux");
}

TEST_F(CpsSoftToken, ObjectsOfTheWrongKindAreNotFound) {
  // A private holder record, a public activity record and a secret key that carries the
  // professional label: none of them matches what the reader asks for.
  put("CPS_NAME_PS", holder_, true);
  put("CPS_INFO_PS", professional_);
  EXPECT_EQ(read("1234").error(), "lecture-impossible");

  // Adds the public holder beside the private one with the same label; now the reading succeeds.
  put("CPS_NAME_PS", holder_);
  // A public activity does not match the search for private ones, so the list stays empty and
  // there is no error.
  put(activity_label(1), activity(1), false);
  auto card = read("1234");
  ASSERT_TRUE(card) << card.error();
  EXPECT_TRUE(card->activities.empty());
}

TEST_F(CpsSoftToken, KeyWithTheRecordLabelIsNotARecord) {
  put("CPS_NAME_PS", holder_);
  // Only the object's class differs from a professional record: the label is right, but it is an
  // AES key.
  run(tool() + " --keygen --key-type AES:16 --label CPS_INFO_PS");
  EXPECT_EQ(read(std::nullopt).error(), "lecture-impossible");
}

TEST_F(CpsSoftToken, MissingProfessionalRecord) {
  put("CPS_NAME_PS", holder_);
  EXPECT_EQ(read(std::nullopt).error(), "lecture-impossible");
}

// Reads twice in one process. A module left initialised or a session left open by the first
// reading could spoil the second.
TEST_F(CpsSoftToken, ReadsAgainAfterUnloading) {
  put_records();
  ASSERT_TRUE(read(std::nullopt));
  auto again = read(std::nullopt);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->holder, holder_);
}

}  // namespace
