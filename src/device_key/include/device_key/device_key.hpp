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

// Page command `device_key_public` (no arguments), main thread, under the lock.
// Result: JSON string, Base64 of the 1216-byte public key (1624 characters, ending "=="); creates
// and stores the key pair on first use. Errors: the resolver's text; "keystore: …" (secret store
// or file system, the incoherent states, "keystore: Decrypt" / "keystore: BadLength" when the
// stored key-encryption key does not open the file).
support::Result<nlohmann::json> device_key_public(const DataDir& data_dir);

// Page command `device_open {"sealedB64": string}`, main thread, under the lock.
// Result: JSON string, Base64 of the opened plaintext ("" for an empty one). Errors: the
// resolver's text; "absent" when there is no key pair, whatever "sealedB64" holds; "keystore: …";
// "bad_key: <decoder text>" for bad Base64; "hpke: <envelope error>", e.g. "hpke: Aead(Decrypt)",
// "hpke: Malformed".
support::Result<nlohmann::json> device_open(const DataDir& data_dir, const std::string& sealed_b64);

// Page command `device_seal {"envelopeKeyB64": string, "recipientPublicKeyB64": string}`, main
// thread, no lock, neither store. Result: JSON string, Base64 of a fresh envelope of the decoded
// bytes to the decoded public key. Errors: "bad_key: <decoder text>", "bad_key: BadLength" for a
// key that is not 1216 bytes, "hpke: <envelope error>", e.g. "hpke: Kem(NonContributory)".
support::Result<nlohmann::json> device_seal(const std::string& envelope_key_b64,
                                            const std::string& recipient_public_key_b64);

// Page command `device_key_reset` (no arguments), main thread, under the lock. Result: JSON null
// once the secret item and the key file are gone (either missing is no error); the next
// `device_key_public` makes a new pair. Errors: the resolver's text; "keystore: …" (a failed
// deletion of the secret leaves the file alone).
support::Result<nlohmann::json> device_key_reset(const DataDir& data_dir);

// Decoder texts after "bad_key: ": "Invalid symbol <byte>, offset <i>.", "Invalid input length:
// <n>", "Invalid last symbol <byte>, offset <i>.", "Invalid padding" (decimal numbers).
// Secret-store texts after "keystore: ": "Couldn't access platform secure storage: <cause>",
// "Platform secure storage failure: <cause>", "Entry is matched by <n> credentials: [<items>]".

}  // namespace device_key
