// What the commands answer without a Secret Service: the process is pointed at a bus that does
// not exist before anything connects. `device_seal` needs neither store and still works.
#include "base64.hpp"
#include "test_support.hpp"

#include <device_key/device_key.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

class DeviceKeyNoStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing creates this socket path, so connecting fails. The last argument replaces an address
    // inherited from the desktop session, which would otherwise lead to the developer's real
    // secrets.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_.path() / "no-bus").string()).c_str(), 1);
  }
  device_key::DataDir data_dir() const {
    // Captures a copy of the path, so the resolver does not depend on the fixture.
    return [p = dir_.path()]() -> support::Result<std::filesystem::path> { return p; };
  }
  device_key_test::TempDir dir_;
};

// Only the prefix is compared, because the cause after it comes from the library's own message.
const std::string kNoAccess = "keystore: Couldn't access platform secure storage: ";

// A success turns into "OK " and the JSON, so a test expecting a refusal fails and shows the value
// it got.
std::string error_of(const support::Result<nlohmann::json>& r) { return r ? "OK " + r->dump() : r.error(); }

// The first 32 bytes are the X25519 base point, 9 followed by zeros. The rest cycles through 0 to
// 12, for example key[38] = 12 and key[39] = 0, which keeps the packed coefficients small.
std::string valid_key() {
  std::vector<std::uint8_t> key(1216, 0x11);  // any X25519 point that is not of low order
  key[0] = 9;
  for (std::size_t i = 1; i < 32; ++i) key[i] = 0;
  for (std::size_t i = 32; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i % 13);  // coefficients < q
  return device_key::base64_encode(key);
}

TEST_F(DeviceKeyNoStore, VaultCommandsReportTheMissingService) {
  for (auto r : {device_key::device_key_public(data_dir()), device_key::device_open(data_dir(), "Zm9v"),
                 device_key::device_key_reset(data_dir())}) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error_of(r).rfind(kNoAccess, 0), 0u) << error_of(r);
  }
  // The failed first use must not leave a key file without its secret.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / device_key::kKeyFileName));
}

TEST_F(DeviceKeyNoStore, ResolverTextIsTheAnswerUnchanged) {
  device_key::DataDir broken = []() -> support::Result<std::filesystem::path> {
    return support::fail("dossier de données introuvable");
  };
  EXPECT_EQ(error_of(device_key::device_key_public(broken)), "dossier de données introuvable");
  // "x" is not valid Base64 either, so this also shows that the directory is resolved before the
  // input is decoded.
  EXPECT_EQ(error_of(device_key::device_open(broken, "x")), "dossier de données introuvable");
  EXPECT_EQ(error_of(device_key::device_key_reset(broken)), "dossier de données introuvable");
}

TEST_F(DeviceKeyNoStore, SealNeedsNoStore) {
  // Decodes to the four bytes 00 01 02 ff, which are the 4 in the size check below.
  auto r = device_key::device_seal("AAEC/w==", valid_key());
  ASSERT_TRUE(r) << r.error();
  auto envelope = device_key::base64_decode(r->get<std::string>());
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->size(), 1188u + 4u);
  EXPECT_EQ(std::string(envelope->begin(), envelope->begin() + 4), "VBEV");
}

TEST_F(DeviceKeyNoStore, SealRefusals) {
  std::vector<std::uint8_t> short_key(1215, 1);
  std::vector<std::uint8_t> zero_x25519(1216, 0);
  // The zero X25519 part is a low-order point. The ones after it keep the other part acceptable
  // and the length right, so the refusal comes from sealing, as "hpke: ", and not from reading the
  // key.
  for (std::size_t i = 32; i < zero_x25519.size(); ++i) zero_x25519[i] = 1;
  // Each row spoils one argument and keeps the other valid, so the answer can only stem from the
  // spoiled one.
  struct Case {
    std::string plaintext, key, answer;
  } cases[] = {
      {"Zm9v", device_key::base64_encode(short_key), "bad_key: BadLength"},
      {"Zm9v", "AAAA AAAA", "bad_key: Invalid symbol 32, offset 4."},
      {"Zm9v", "AAA", "bad_key: Invalid padding"},
      {"Zm9", valid_key(), "bad_key: Invalid padding"},
      {"Zh==", valid_key(), "bad_key: Invalid last symbol 104, offset 1."},
      {"Zm9v", device_key::base64_encode(zero_x25519), "hpke: Kem(NonContributory)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(device_key::device_seal(c.plaintext, c.key)), c.answer) << c.key.substr(0, 8);
  }
}

TEST(DeviceKeyErrorText, Texts) {
  using device_key::DeviceKeyError;
  EXPECT_EQ(device_key::to_string(DeviceKeyError::bad_key("BadLength")), "bad_key: BadLength");
  EXPECT_EQ(device_key::to_string(DeviceKeyError::hpke("Malformed")), "hpke: Malformed");
  EXPECT_EQ(device_key::to_string(device_key::ks("Decrypt")), "keystore: Decrypt");
  EXPECT_EQ(device_key::to_string(DeviceKeyError::absent()), "absent");
}

}  // namespace
