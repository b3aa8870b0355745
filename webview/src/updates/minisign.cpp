// minisign signatures: the public-key and signature files read strictly, Ed25519 and Base64 from
// libsodium, the "ED" prehash (BLAKE2b-512) from libcrypto as the bytes arrive.
#include "webview/updates.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include <cstring>
#include <mutex>

namespace webview::updates::minisign {
namespace {

// Checks that a package was signed with a given minisign key and for a given version. The two
// parsers turn Base64 text into a PublicKey and a Signature, which a Verifier takes. The package
// then goes through update piece by piece, in order, and finish gives the verdict. A prehashed
// signature needs only the running digest, while the older form needs the whole package in finish.
// libsodium is initialised on first use, and a failure there is remembered and makes each later
// step fail.
bool sodium_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = sodium_init() >= 0; });
  return ok;
}

// Exactly the Base64 (with padding) of `want` bytes.
bool base64_exact(std::string_view text, std::uint8_t* out, std::size_t want) {
  if (!sodium_ready() || text.empty()) return false;
  std::vector<unsigned char> buf(text.size());
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(buf.data(), buf.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so only this comparison catches trailing text. `out` is written after it and stays
  // untouched on failure.
  if (end != text.data() + text.size() || len != want) return false;
  std::memcpy(out, buf.data(), want);
  return true;
}

// The same strict decoding as base64_exact, for content whose length is not known beforehand.
std::optional<std::string> base64_text(std::string_view text) {
  if (!sodium_ready() || text.empty()) return std::nullopt;
  std::string buf(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(buf.data()), buf.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  if (end != text.data() + text.size()) return std::nullopt;
  buf.resize(len);
  return buf;
}

// The file's lines, each without its "\n" (and a "\r" before it); a last line feed is optional.
std::vector<std::string_view> lines_of(std::string_view file) {
  // The views point into `file`, which must outlive them. Blank lines are kept: "a\n\n" gives two
  // lines, so a spare blank line upsets the callers' line counts.
  std::vector<std::string_view> out;
  while (!file.empty()) {
    const auto nl = file.find('\n');
    std::string_view line = file.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    file.remove_prefix(nl + 1);
  }
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

// The text is Base64 twice over: it decodes to a two-line file, whose second line is again Base64
// of the key itself.
support::Result<PublicKey> public_key_from_base64(std::string_view text) {
  const auto file = base64_text(text);
  if (!file) return support::fail("clé publique de mise à jour illisible (Base64)");
  const auto lines = lines_of(*file);
  if (lines.size() != 2 || lines[0].rfind(kUntrusted, 0) != 0) {
    return support::fail("clé publique de mise à jour illisible (fichier minisign attendu)");
  }
  // 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key.
  std::uint8_t raw[42];
  if (!base64_exact(lines[1], raw, sizeof raw) || raw[0] != 'E' || raw[1] != 'd') {
    return support::fail("clé publique de mise à jour illisible (clé Ed25519 attendue)");
  }
  PublicKey key;
  std::memcpy(key.key_id, raw + 2, 8);
  std::memcpy(key.key, raw + 10, 32);
  return key;
}

support::Result<Signature> signature_from_base64(std::string_view text) {
  const auto file = base64_text(text);
  if (!file) return support::fail("signature du paquet illisible (Base64)");
  const auto lines = lines_of(*file);
  if (lines.size() != 4 || lines[0].rfind(kUntrusted, 0) != 0 || lines[2].rfind(kTrusted, 0) != 0) {
    return support::fail("signature du paquet illisible (fichier minisign attendu)");
  }
  // 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the signature. "ED" signs the
  // BLAKE2b-512 digest of the package, "Ed" the package itself.
  std::uint8_t raw[74];
  if (!base64_exact(lines[1], raw, sizeof raw) || raw[0] != 'E' || (raw[1] != 'D' && raw[1] != 'd')) {
    return support::fail("signature du paquet illisible (algorithme inconnu)");
  }
  Signature sig;
  sig.prehashed = raw[1] == 'D';
  std::memcpy(sig.key_id, raw + 2, 8);
  std::memcpy(sig.signature, raw + 10, 64);
  // Kept without the prefix and the line end, because the global signature covers exactly this
  // text.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  if (!base64_exact(lines[3], sig.global_signature, 64)) {
    return support::fail("signature du paquet illisible (signature globale)");
  }
  return sig;
}

// A constructor cannot return an error, so a failed hash setup is kept in hash_ok_ and reported by
// finish. The older form needs no hash context.
Verifier::Verifier(const PublicKey& key, Signature signature) : key_(key), sig_(std::move(signature)) {
  if (!sig_.prehashed) return;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  hash_ok_ = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_blake2b512(), nullptr) == 1;
  hash_ = ctx;
}

// EVP_MD_CTX_free accepts null, so a context that could not be created needs no test.
Verifier::~Verifier() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(hash_)); }

void Verifier::update(const std::uint8_t* data, std::size_t n) {
  // After one failed step the digest is useless, so later data is ignored and finish reports the
  // failure.
  if (!sig_.prehashed || !hash_ok_) return;
  hash_ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(hash_), data, n) == 1;
}

// `whole` is read only for a signature that is not prehashed; otherwise the bytes must all have
// gone through update before.
support::Status Verifier::finish(const std::vector<std::uint8_t>& whole, std::string_view version) {
  if (!sodium_ready()) return support::fail("vérification de signature indisponible");
  // The key id only says which key was meant. It is compared first to give a clearer message than
  // an invalid signature would.
  if (std::memcmp(sig_.key_id, key_.key_id, 8) != 0) {
    return support::fail("signature du paquet faite avec une autre clé que celle de cette version");
  }
  int verified = -1;
  if (sig_.prehashed) {
    unsigned char digest[64];
    unsigned int len = 0;
    if (!hash_ok_ || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(hash_), digest, &len) != 1 || len != 64) {
      return support::fail("vérification de signature indisponible (BLAKE2b)");
    }
    // A finalised context cannot be used again, so a second finish fails, and a later update does
    // nothing.
    hash_ok_ = false;  // finished
    verified = crypto_sign_verify_detached(sig_.signature, digest, sizeof digest, key_.key);
  } else {
    verified = crypto_sign_verify_detached(sig_.signature, whole.data(), whole.size(), key_.key);
  }
  if (verified != 0) return support::fail("signature du paquet invalide");
  // The global signature covers the 64 signature bytes followed by the trusted comment, which ties
  // the comment to this package. It must hold before the comment's version is read below.
  std::vector<std::uint8_t> global(sig_.signature, sig_.signature + 64);
  global.insert(global.end(), sig_.trusted_comment.begin(), sig_.trusted_comment.end());
  if (crypto_sign_verify_detached(sig_.global_signature, global.data(), global.size(), key_.key) != 0) {
    return support::fail("signature du commentaire de confiance invalide");
  }
  // A "version:" field binds the signature to one release.
  std::string_view comment = sig_.trusted_comment;
  // Walks the fields between tabs; the first "version:" field decides.
  // "timestamp:1\tversion:v1.4.0" is compared as "1.4.0".
  while (true) {
    const auto tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    if (field.rfind("version:", 0) == 0) {
      field.remove_prefix(8);
      while (!field.empty() && field.front() == 'v') field.remove_prefix(1);
      // Compared as text, not as versions: "1.4" does not match "1.4.0".
      if (field != version) {
        return support::fail("signature du paquet faite pour la version " + std::string(field) + ", pas " +
                             std::string(version));
      }
      break;
    }
    if (tab == std::string_view::npos) break;
    comment.remove_prefix(tab + 1);
  }
  return {};
}

}  // namespace webview::updates::minisign
