/*
 * Carries out the page's device-key commands by joining the vault, the hybrid key pair and the
 * envelope calls, and answers with JSON or one line of text. The commands that touch the vault
 * share a path: take the lock, resolve the directory, then load or clear. The private key is
 * unsealed anew for a command that needs the stored pair and goes out of scope with it. Sealing to
 * a recipient works from its arguments alone. Resolver failures pass through as they are, while
 * the others get their prefix from the error kind.
 */
#include "base64.hpp"

#include <device_key/device_key.hpp>

#include <veilbox/envelope.hpp>
#include <veilbox/kem.hpp>
#include <veilbox/keypair.hpp>
#include <veilbox/random.hpp>

#include <mutex>
#include <string_view>

namespace device_key {

namespace {

using veilbox::ByteView;

// Sealing and opening the stored pair must pass the same bytes, and key files already on disk were
// sealed under this string.
constexpr std::string_view kKeyPairContext = "quillane|credentials/v1|device-keypair";
constexpr std::string_view kEnvelopeContext = "quillane|credentials/v1|device-seal";

// Borrows the characters, so the string must outlive the view; both contexts are constants.
ByteView bytes_of(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Serialises the commands that read, create or delete the key pair; held for a whole command.
std::mutex& verrou() {
  static std::mutex m;
  return m;
}

support::Failure<std::string> answer(const DeviceKeyError& e) { return support::fail(to_string(e)); }

support::Result<nlohmann::json> public_answer(const veilbox::kem::PublicKey& key) {
  auto bytes = key.to_bytes();
  return nlohmann::json(base64_encode(bytes));
}

}  // namespace

support::Result<nlohmann::json> device_key_public(const DataDir& data_dir) {
  std::lock_guard lock(verrou());
  auto vault = vault_de(data_dir);
  if (!vault) return support::fail(vault.error());
  auto loaded = vault->load();
  if (!loaded) return answer(loaded.error());

  // Once a pair is stored, a failure to open it is returned and never leads on to creation, which
  // would replace the pair that existing envelopes were sealed to.
  if (loaded->has_value()) {
    const Stored& stored = **loaded;
    auto pair = veilbox::kem::open_keypair(stored.kek, stored.blob, bytes_of(kKeyPairContext));
    if (!pair) return answer(ks(std::string(veilbox::keys::to_string(pair.error()))));
    return public_answer(pair->public_key);
  }

  auto pair = veilbox::kem::keypair();
  if (!pair) return answer(ks(std::string(veilbox::kem::to_string(pair.error()))));
  veilbox::SecretArray<32> kek;
  if (auto st = veilbox::random_bytes(kek.span()); !st) return answer(ks(st.error()));
  auto blob = veilbox::kem::seal_keypair(pair->public_key, pair->secret_key, kek.span(),
                                         bytes_of(kKeyPairContext));
  if (!blob) return answer(ks(std::string(veilbox::keys::to_string(blob.error()))));
  // The public key is handed out only after the save succeeded; otherwise envelopes could be
  // sealed to a pair that was not kept.
  if (auto saved = vault->save(kek.span(), *blob); !saved) return answer(saved.error());
  return public_answer(pair->public_key);
}

support::Result<nlohmann::json> device_open(const DataDir& data_dir, const std::string& sealed_b64) {
  std::lock_guard lock(verrou());
  auto vault = vault_de(data_dir);
  if (!vault) return support::fail(vault.error());
  auto loaded = vault->load();
  if (!loaded) return answer(loaded.error());
  // Checked before the Base64 is read, so malformed input without a stored pair still answers
  // "absent".
  if (!loaded->has_value()) return answer(DeviceKeyError::absent());

  const Stored& stored = **loaded;
  auto pair = veilbox::kem::open_keypair(stored.kek, stored.blob, bytes_of(kKeyPairContext));
  if (!pair) return answer(ks(std::string(veilbox::keys::to_string(pair.error()))));
  auto sealed = base64_decode(sealed_b64);
  if (!sealed) return answer(DeviceKeyError::bad_key(sealed.error()));
  auto plaintext = veilbox::envelope::hpke_open(*pair, *sealed, bytes_of(kEnvelopeContext));
  if (!plaintext) return answer(DeviceKeyError::hpke(veilbox::envelope::to_string(plaintext.error())));
  return nlohmann::json(base64_encode(*plaintext));
}

support::Result<nlohmann::json> device_seal(const std::string& envelope_key_b64,
                                            const std::string& recipient_public_key_b64) {
  // The plaintext is decoded first, so when both arguments are malformed the answer describes this
  // one.
  auto plaintext = base64_decode(envelope_key_b64);
  if (!plaintext) return answer(DeviceKeyError::bad_key(plaintext.error()));
  auto recipient_bytes = base64_decode(recipient_public_key_b64);
  if (!recipient_bytes) return answer(DeviceKeyError::bad_key(recipient_bytes.error()));
  auto recipient = veilbox::kem::PublicKey::from_bytes(*recipient_bytes);
  if (!recipient) return answer(DeviceKeyError::bad_key(std::string(veilbox::kem::to_string(recipient.error()))));
  auto envelope = veilbox::envelope::hpke_seal(*recipient, *plaintext, bytes_of(kEnvelopeContext));
  if (!envelope) return answer(DeviceKeyError::hpke(veilbox::envelope::to_string(envelope.error())));
  return nlohmann::json(base64_encode(*envelope));
}

support::Result<nlohmann::json> device_key_reset(const DataDir& data_dir) {
  std::lock_guard lock(verrou());
  auto vault = vault_de(data_dir);
  if (!vault) return support::fail(vault.error());
  // Clears without loading first, so a reset also works when only the file or only the secret is
  // left.
  if (auto cleared = vault->clear(); !cleared) return answer(cleared.error());
  return nlohmann::json(nullptr);
}

}  // namespace device_key
