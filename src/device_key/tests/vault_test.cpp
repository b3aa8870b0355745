// The vault and the four commands against a real Secret Service: each test runs in its own
// D-Bus session with its own gnome-keyring (see with_keyring.sh) and its own data directory.
#include "test_support.hpp"

#include <device_key/device_key.hpp>
#include <veilbox/keypair.hpp>

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using device_key_test::capture;

// secret-tool lookup fails when nothing matches, so the tests use the ok flag of this command as
// the check that the secret exists.
const std::string kLookup = "secret-tool lookup service eu.quillane.desktop username credential-envelope-device-kek";
const std::string kClear = "secret-tool clear service eu.quillane.desktop username credential-envelope-device-kek";
// These two must equal, byte for byte, the texts VaultOs::load gives, with the "keystore: " prefix
// that to_string adds.
const std::string kIncoherentNoKek = "keystore: etat de cle d'appareil incoherent : blob present sans kek";
const std::string kIncoherentNoBlob = "keystore: etat de cle d'appareil incoherent : kek present sans blob";

std::string b64(const std::string& bytes) {
  // The encoded length counts the terminating NUL that sodium writes: 32 bytes give 45, and
  // pop_back leaves the 44 characters of text.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

std::string unb64(const std::string& text) {
  // Decoded bytes are never more than the characters read, so the text's size is enough room; len
  // then trims the rest. With no end pointer given, sodium also refuses trailing characters.
  std::string out(text.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    ADD_FAILURE() << "not Base64: " << text;
  }
  out.resize(len);
  return out;
}

class DeviceKeyVaultOs : public ::testing::Test {
 protected:
  // The closure owns a copy of the path. The fixture does not create that subdirectory, so a first
  // save has to.
  device_key::DataDir data_dir() const {
    return [p = dir_.path() / "eu.quillane.desktop"]() -> support::Result<std::filesystem::path> { return p; };
  }
  std::filesystem::path key_file() const { return dir_.path() / "eu.quillane.desktop" / "credential-envelope-device.key"; }

  // The first call in a test creates the key and later calls load it. The error is only evaluated
  // when the expectation fails, so streaming r.error() is fine on success.
  std::string public_key() {
    auto r = device_key::device_key_public(data_dir());
    EXPECT_TRUE(r) << r.error();
    return r ? r->get<std::string>() : std::string();
  }
  // For calls that must be refused: gives the error text, or an empty string after an unexpected
  // success, so that the caller's comparison fails too.
  std::string fails(const support::Result<nlohmann::json>& r) {
    EXPECT_FALSE(r) << (r ? r->dump() : "");
    return r ? std::string() : r.error();
  }
  std::string seal(const std::string& plaintext, const std::string& key) {
    auto r = device_key::device_seal(b64(plaintext), key);
    EXPECT_TRUE(r) << r.error();
    return r ? r->get<std::string>() : std::string();
  }
  support::Result<nlohmann::json> open(const std::string& sealed) {
    return device_key::device_open(data_dir(), sealed);
  }
  // Puts a secret of our choosing in place of the stored one, as another program could.
  void replace_secret(const std::string& secret) {
    // The old item goes first, because two items matching the same service and username are an
    // error of their own (see SeveralMatchingItemsAreAnError).
    capture(kClear);
    std::string file = (dir_.path() / "secret.bin").string();
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the shell reads them. The ASSERT below leaves only this helper, not the calling test.
    std::ofstream(file, std::ios::binary) << secret;
    ASSERT_TRUE(capture("secret-tool store --label=other service eu.quillane.desktop username "
                        "credential-envelope-device-kek target default < " + file).ok);
  }

  device_key_test::TempDir dir_;
};

TEST_F(DeviceKeyVaultOs, FirstUseCreatesTheKeyFileAndTheSecret) {
  std::string key = public_key();
  // 1624 Base64 characters are 406 groups of three bytes, 1218, less two for the "==" padding: a
  // public key of 1216 bytes.
  EXPECT_EQ(key.size(), 1624u);
  EXPECT_EQ(key.substr(1622), "==");
  EXPECT_EQ(std::filesystem::file_size(key_file()), 3694u);
  EXPECT_FALSE(std::filesystem::exists(key_file().string() + ".tmp"));

  // The item holds the 32 raw bytes that open the file (no terminator, no text encoding).
  auto secret = capture(kLookup);
  ASSERT_TRUE(secret.ok);
  ASSERT_EQ(secret.text.size(), 32u);
  std::string file = device_key_test::read_all(key_file());
  // Opening the pair without the vault, from the secret, the file and this context alone, pins the
  // stored format: if the writing side changes any of them, keys already on disk stop opening and
  // this test fails.
  const std::string context = "quillane|credentials/v1|device-keypair";
  auto pair = veilbox::kem::open_keypair(
      {reinterpret_cast<const std::uint8_t*>(secret.text.data()), secret.text.size()},
      {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()},
      {reinterpret_cast<const std::uint8_t*>(context.data()), context.size()});
  ASSERT_TRUE(pair);
  auto public_bytes = pair->public_key.to_bytes();
  EXPECT_EQ(b64(std::string(public_bytes.begin(), public_bytes.end())), key);
  // secret-tool prints the label on standard output and the attributes on standard error.
  auto item = capture("secret-tool search --all target default service eu.quillane.desktop username "
                      "credential-envelope-device-kek", true);
  // The line feed in front ties the match to the start of a line, so the same words inside another
  // value do not count.
  EXPECT_NE(item.text.find("\nlabel = credential-envelope-device-kek@eu.quillane.desktop:default ("),
            std::string::npos) << item.text;
  EXPECT_NE(item.text.find("\nattribute.application = quillane-device-key\n"), std::string::npos) << item.text;
  EXPECT_EQ(item.text.find("xdg:schema"), std::string::npos) << item.text;

  EXPECT_EQ(public_key(), key);
}

TEST_F(DeviceKeyVaultOs, AnotherProcessLoadsTheSameKey) {
  std::string key = public_key();
  // The probe is given only the directory, so nothing cached in this process can supply its
  // answer; it must come from the file and the secret.
  auto probe = capture(std::string(DEVICE_KEY_PROBE) + " " + (dir_.path() / "eu.quillane.desktop").string());
  ASSERT_TRUE(probe.ok) << probe.text;
  EXPECT_EQ(probe.text, key + "\n");
}

TEST_F(DeviceKeyVaultOs, SealThenOpenThroughTheCommands) {
  std::string key = public_key();
  // The explicit length is needed because the text starts with a NUL: built from the pointer
  // alone, the string would be empty.
  const std::string plaintext("\x00\xff secret \x01", 11);
  std::string sealed = seal(plaintext, key);
  // An envelope adds a fixed 1188 bytes, so these 11 bytes of plaintext make 1199.
  EXPECT_EQ(unb64(sealed).size(), 1188u + plaintext.size());
  auto opened = open(sealed);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->get<std::string>(), b64(plaintext));

  // An empty plaintext is valid and opens to an empty text, which must not be confused with a
  // failure.
  auto empty = open(seal("", key));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->get<std::string>(), "");
}

TEST_F(DeviceKeyVaultOs, AlteredOrTruncatedEnvelopes) {
  std::string key = public_key();
  std::string envelope = unb64(seal("bonjour", key));
  struct Change {
    std::size_t offset;  // byte to flip
    const char* answer;
  };
  // "bonjour" has 7 bytes, so the envelope has 1195: its last index is 1194, and 1148 + 30 = 1178
  // falls inside it.
  for (Change c : {Change{8, "hpke: Aead(Decrypt)"},                     // key identifier
                   Change{envelope.size() - 1, "hpke: Aead(Decrypt)"},   // tag
                   Change{1148 + 30, "hpke: Aead(Decrypt)"},             // ciphertext
                   Change{4, "hpke: UnsupportedVersion(0)"}}) {
    std::string altered = envelope;
    // At offset 4 the xor with 0x02 turns the version 2 into the 0 quoted in the answer; elsewhere
    // the lowest bit is enough.
    altered[c.offset] = static_cast<char>(altered[c.offset] ^ (c.offset == 4 ? 0x02 : 0x01));
    EXPECT_EQ(fails(open(b64(altered))), c.answer) << c.offset;
  }
  // A missing last byte is found as a malformed envelope, whereas a changed last byte above only
  // shows up at decryption.
  EXPECT_EQ(fails(open(b64(envelope.substr(0, envelope.size() - 1)))), "hpke: Malformed");
  // The space is byte 32 at index 4, counted from zero. The error comes from the Base64 step,
  // hence bad_key and not hpke.
  EXPECT_EQ(fails(open("Zm9v Zm9v")), "bad_key: Invalid symbol 32, offset 4.");
}

TEST_F(DeviceKeyVaultOs, OpenWithoutAKeyIsAbsentWhateverTheInput) {
  // This input is not Base64, yet the answer is not bad_key: the vault is looked up before the
  // input is decoded. Opening must not create a key either, so both halves are still missing
  // afterwards.
  EXPECT_EQ(fails(open("not base64 at all")), "absent");
  EXPECT_FALSE(std::filesystem::exists(key_file()));
  EXPECT_FALSE(capture(kLookup).ok);
}

TEST_F(DeviceKeyVaultOs, MissingSecretIsIncoherentUntilReset) {
  std::string key = public_key();
  ASSERT_TRUE(capture(kClear).ok);
  EXPECT_EQ(fails(device_key::device_key_public(data_dir())), kIncoherentNoKek);
  // Opening reports the broken state too, even for an empty input.
  EXPECT_EQ(fails(open("")), kIncoherentNoKek);

  auto reset = device_key::device_key_reset(data_dir());
  ASSERT_TRUE(reset) << reset.error();
  EXPECT_TRUE(reset->is_null());
  EXPECT_FALSE(std::filesystem::exists(key_file()));
  // After the reset the next use makes a new pair, which has nothing in common with the lost one.
  std::string fresh = public_key();
  EXPECT_EQ(fresh.size(), 1624u);
  EXPECT_NE(fresh, key);
}

TEST_F(DeviceKeyVaultOs, MissingFileIsIncoherentUntilReset) {
  public_key();
  std::filesystem::remove(key_file());
  EXPECT_EQ(fails(device_key::device_key_public(data_dir())), kIncoherentNoBlob);
  // Reset has to succeed with the file already gone, and still remove the secret that was left
  // alone.
  ASSERT_TRUE(device_key::device_key_reset(data_dir()));
  EXPECT_FALSE(capture(kLookup).ok);
  EXPECT_EQ(public_key().size(), 1624u);
}

TEST_F(DeviceKeyVaultOs, ForeignSecretDoesNotOpenTheFile) {
  std::string key = public_key();
  std::string sealed = seal("x", key);
  // A secret of the right length but the wrong value gets as far as decryption; the one of 31
  // bytes below is refused for its length.
  replace_secret(std::string(32, 'k'));
  EXPECT_EQ(fails(device_key::device_key_public(data_dir())), "keystore: Decrypt");
  EXPECT_EQ(fails(open(sealed)), "keystore: Decrypt");
  replace_secret(std::string(31, 'k'));
  EXPECT_EQ(fails(device_key::device_key_public(data_dir())), "keystore: BadLength");
  EXPECT_EQ(fails(open(sealed)), "keystore: BadLength");
}

TEST_F(DeviceKeyVaultOs, SeveralMatchingItemsAreAnError) {
  public_key();
  // The different application attribute makes this a second item beside the vault's own, while
  // service and username match both.
  ASSERT_TRUE(capture("echo autre | secret-tool store --label=autre service eu.quillane.desktop "
                      "username credential-envelope-device-kek target default application autre").ok);
  std::string answer = fails(device_key::device_key_public(data_dir()));
  // rfind with position 0 can only match at the start, so this checks a prefix and leaves the list
  // of credentials that follows unchecked.
  EXPECT_EQ(answer.rfind("keystore: Entry is matched by 2 credentials: [", 0), 0u) << answer;
  EXPECT_EQ(fails(device_key::device_key_reset(data_dir())).rfind("keystore: Entry is matched by 2", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(key_file()));  // a failed secret deletion leaves the file alone
}

TEST_F(DeviceKeyVaultOs, LockedCollectionWhoseUnlockPromptFails) {
  std::string key = public_key();
  // No display here, so the desktop's unlock prompt cannot be shown and counts as dismissed.
  ASSERT_TRUE(capture("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                      "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login").ok);
  std::string answer = fails(device_key::device_key_public(data_dir()));
  EXPECT_EQ(answer.rfind("keystore: Couldn't access platform secure storage: ", 0), 0u) << answer;
  // A locked keyring is an error, not an absent key: the file keeps its size and no new pair
  // replaces it.
  EXPECT_EQ(std::filesystem::file_size(key_file()), 3694u);
}

TEST_F(DeviceKeyVaultOs, ResetTwiceSucceeds) {
  public_key();
  ASSERT_TRUE(device_key::device_key_reset(data_dir()));
  // With neither half left to remove, clearing still counts as success.
  auto again = device_key::device_key_reset(data_dir());
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->is_null());
}

TEST_F(DeviceKeyVaultOs, SaveThatFailsBeforeTheRenameLeavesNothing) {
  // The data directory cannot be created: a file stands where it should be.
  std::ofstream(dir_.path() / "eu.quillane.desktop") << "in the way";
  std::string answer = fails(device_key::device_key_public(data_dir()));
  EXPECT_EQ(answer.rfind("keystore: ", 0), 0u) << answer;
  // The file is written before the secret, so a failure there means that no secret was stored.
  EXPECT_FALSE(capture(kLookup).ok);
}

TEST_F(DeviceKeyVaultOs, LeftoverTemporaryFileIsReplaced) {
  std::filesystem::create_directories(key_file().parent_path());
  // 5000 bytes are more than the 3694 of a key file, so writing over the leftover without
  // truncating it would show in the final size.
  std::ofstream(key_file().string() + ".tmp") << std::string(5000, 'x');
  public_key();
  EXPECT_FALSE(std::filesystem::exists(key_file().string() + ".tmp"));
  EXPECT_EQ(std::filesystem::file_size(key_file()), 3694u);
}

TEST_F(DeviceKeyVaultOs, ConcurrentFirstCallsMakeOneKey) {
  // Sized before the threads start and never grown, so each reference stays valid and each thread
  // writes its own element.
  std::vector<std::string> keys(4);
  std::vector<std::thread> threads;
  for (auto& k : keys) {
    threads.emplace_back([&k, this] {
      auto r = device_key::device_key_public(data_dir());
      // An error is stored in place of a key: one failing thread breaks the equality below, and if
      // all fail alike the length check catches it.
      k = r ? r->get<std::string>() : r.error();
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& k : keys) EXPECT_EQ(k, keys.front());
  EXPECT_EQ(keys.front().size(), 1624u);
}

}  // namespace
