#pragma once
// The device key: one hybrid key pair per installation, kept as a sealed key pair in
// "credential-envelope-device.key" under the application data directory, sealed under a random
// 32-byte key-encryption key held in the desktop's Secret Service. Neither half alone reveals it.
//
// The four page commands below return a JSON value (a Base64 string, or null) or the failure text
// that the page receives: "bad_key: …", "hpke: …", "keystore: …", "absent", or the data-directory
// resolver's own text unchanged. Main thread only (they block it while the file system and the
// Secret Service answer, an unlock prompt included); `device_key_public`, `device_open` and
// `device_key_reset` are serialised by one process-wide lock held for their whole body;
// `device_seal` takes no lock and touches neither store. Nothing is cached between commands.
#include <support/result.hpp>

#include <veilbox/bytes.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace device_key {

struct DeviceKeyError {
  enum class Kind { BadKey, Hpke, Keystore, Absent };
  Kind kind = Kind::Absent;
  std::string text;  // the underlying error's text; empty for Absent

  static DeviceKeyError bad_key(std::string t) { return {Kind::BadKey, std::move(t)}; }
  static DeviceKeyError hpke(std::string t) { return {Kind::Hpke, std::move(t)}; }
  static DeviceKeyError keystore(std::string t) { return {Kind::Keystore, std::move(t)}; }
  static DeviceKeyError absent() { return {Kind::Absent, {}}; }
  bool operator==(const DeviceKeyError&) const = default;
};

// "bad_key: " + text, "hpke: " + text, "keystore: " + text, or "absent".
std::string to_string(const DeviceKeyError& e);

// A secret-store or file-system error text as a Keystore error.
DeviceKeyError ks(std::string text);

template <class T>
using Result = support::Result<T, DeviceKeyError>;

// What the vault holds: the key-encryption key (wiped when released) and the sealed key pair.
struct Stored {
  veilbox::SecretBytes kek;
  veilbox::Bytes blob;
};

class DeviceKeyVault {
 public:
  virtual ~DeviceKeyVault() = default;
  // Empty optional: neither the key file nor the secret exists. Exactly one of them gives
  // Keystore "etat de cle d'appareil incoherent : …"; a read or secret-store failure gives
  // Keystore with its text. The key's length is not checked here.
  virtual Result<std::optional<Stored>> load() = 0;
  // Writes the key file through "<file>.tmp" (synced, then renamed over it), then stores the
  // key-encryption key (an existing item is replaced). Any failure: Keystore with its text.
  virtual Result<void> save(veilbox::ByteView kek, veilbox::ByteView blob) = 0;
};

inline constexpr const char* kKeyFileName = "credential-envelope-device.key";
inline constexpr const char* kSecretService = "eu.quillane.desktop";
inline constexpr const char* kSecretUser = "credential-envelope-device-kek";

// The key file in the application data directory plus the Secret Service item of
// (kSecretService, kSecretUser) in the default collection.
class VaultOs final : public DeviceKeyVault {
 public:
  explicit VaultOs(std::filesystem::path key_file);
  Result<std::optional<Stored>> load() override;
  Result<void> save(veilbox::ByteView kek, veilbox::ByteView blob) override;
  // Deletes the secret item (none is no error; any other failure leaves the file alone), then
  // removes the key file (a missing one is no error).
  Result<void> clear();

  const std::filesystem::path& key_file() const { return key_file_; }

 private:
  std::filesystem::path key_file_;
  std::string service_ = kSecretService;
  std::string user_ = kSecretUser;
};

// The application data directory, or the framework's resolver text when it cannot be resolved.
// Called under the device-key lock, once per command.
using DataDir = std::function<support::Result<std::filesystem::path>()>;

// The vault in `data_dir`, or the resolver's text unchanged.
support::Result<VaultOs> vault_de(const DataDir& data_dir);

// `device_key_public`: Base64 of the 1216-byte public key (1624 characters); creates and stores
// the key pair on first use.
support::Result<nlohmann::json> device_key_public(const DataDir& data_dir);

// `device_open {sealedB64}`: Base64 of the opened plaintext. "absent" when there is no key pair,
// whatever "sealedB64" holds.
support::Result<nlohmann::json> device_open(const DataDir& data_dir, const std::string& sealed_b64);

// `device_seal {envelopeKeyB64, recipientPublicKeyB64}`: Base64 of a fresh envelope of the
// decoded bytes to the decoded 1216-byte public key. Uses neither store.
support::Result<nlohmann::json> device_seal(const std::string& envelope_key_b64,
                                            const std::string& recipient_public_key_b64);

// `device_key_reset`: null once both halves are gone. The next `device_key_public` makes a new pair.
support::Result<nlohmann::json> device_key_reset(const DataDir& data_dir);

}  // namespace device_key
