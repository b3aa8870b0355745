/*
 * Keeps the device key as two halves, the key file (blob) and an entry in the secret store (kek),
 * and treats them as one state. Loading gives both halves, nothing when neither exists, or an
 * error when one is missing. Saving writes the file before the secret and clearing removes the
 * secret before the file, each stopping at the first failure.
 */
#include "key_file.hpp"
#include "secret_store.hpp"

#include <device_key/device_key.hpp>

#include <utility>

namespace device_key {

std::string to_string(const DeviceKeyError& e) {
  switch (e.kind) {
    case DeviceKeyError::Kind::BadKey:
      return "bad_key: " + e.text;
    case DeviceKeyError::Kind::Hpke:
      return "hpke: " + e.text;
    case DeviceKeyError::Kind::Keystore:
      return "keystore: " + e.text;
    case DeviceKeyError::Kind::Absent:
      break;
  }
  return "absent";
}

DeviceKeyError ks(std::string text) { return DeviceKeyError::keystore(std::move(text)); }

namespace {
support::Failure<DeviceKeyError> keystore_failure(std::string text) { return {ks(std::move(text))}; }
}  // namespace

VaultOs::VaultOs(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

// A failed Result means that a half could not be read or is missing; an empty optional inside a
// good one means that there is no key yet. Both halves are read before either is judged.
Result<std::optional<Stored>> VaultOs::load() {
  auto blob = read_key_file(key_file_);
  if (!blob) return keystore_failure(blob.error());
  auto entry = SecretEntry::open(service_, user_);
  if (!entry) return keystore_failure(entry.error());
  auto kek = entry->get();
  if (!kek) return keystore_failure(kek.error());

  if (!blob->has_value() && !kek->has_value()) return std::optional<Stored>{};
  if (!kek->has_value()) return keystore_failure("etat de cle d'appareil incoherent : blob present sans kek");
  if (!blob->has_value()) return keystore_failure("etat de cle d'appareil incoherent : kek present sans blob");
  return std::optional<Stored>(Stored{std::move(**kek), std::move(**blob)});
}

Result<void> VaultOs::save(veilbox::ByteView kek, veilbox::ByteView blob) {
  if (auto st = replace_key_file(key_file_, blob); !st) return keystore_failure(st.error());
  auto entry = SecretEntry::open(service_, user_);
  if (!entry) return keystore_failure(entry.error());
  if (auto st = entry->set(kek); !st) return keystore_failure(st.error());
  return {};
}

Result<void> VaultOs::clear() {
  auto entry = SecretEntry::open(service_, user_);
  if (!entry) return keystore_failure(entry.error());
  // On failure the file stays, so the pair is still whole.
  if (auto st = entry->remove(); !st) return keystore_failure(st.error());
  if (auto st = remove_key_file(key_file_); !st) return keystore_failure(st.error());
  return {};
}

// An error from the resolver is passed on without the "keystore: " prefix.
support::Result<VaultOs> vault_de(const DataDir& data_dir) {
  auto dir = data_dir();
  if (!dir) return support::fail(dir.error());
  return VaultOs(*dir / kKeyFileName);
}

}  // namespace device_key
