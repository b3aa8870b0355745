#pragma once
// The sealed envelope "VBEV": a byte string sealed to a hybrid public key. Version 2 (written):
// "VBEV", 2, suite 1, encapsulation length (u16 BE, 1120), key identifier (16), encapsulation
// (1120), aead length L (u32 BE), aead part (L >= 40). Version 1 (read only) lacks the key
// identifier. The associated data is the header (up to the end of the encapsulation) followed by
// the caller's context. Any thread.
#include <optional>
#include <string>

#include "veilbox/aead.hpp"
#include "veilbox/kdf.hpp"
#include "veilbox/kem.hpp"
#include "veilbox/keys.hpp"

namespace veilbox::envelope {

struct Error {
  enum class Kind : std::uint8_t {
    Malformed, BadMagic, UnsupportedVersion, UnsupportedSuite, TooLarge, Kem, Kdf, Aead
  };
  Kind kind = Kind::Malformed;
  std::uint8_t byte = 0;         // UnsupportedVersion: the version; UnsupportedSuite: the suite
  kem::Error kem{};              // Kind::Kem
  kdf::Error kdf{};              // Kind::Kdf
  aead::Error aead{};            // Kind::Aead

  static Error of(Kind k) { return Error{k}; }
  static Error version(std::uint8_t v) { return Error{Kind::UnsupportedVersion, v}; }
  static Error suite(std::uint8_t s) { return Error{Kind::UnsupportedSuite, s}; }
  static Error of(kem::Error e) { Error r{Kind::Kem}; r.kem = e; return r; }
  static Error of(kdf::Error e) { Error r{Kind::Kdf}; r.kdf = e; return r; }
  static Error of(aead::Error e) { Error r{Kind::Aead}; r.aead = e; return r; }
  bool operator==(const Error&) const = default;
};

// The printed form: "Malformed", "BadMagic", "UnsupportedVersion(3)", "UnsupportedSuite(2)",
// "TooLarge", "Kem(NonContributory)", "Kdf(OutputTooLong)", "Aead(Decrypt)".
std::string to_string(const Error& e);

inline constexpr std::uint8_t kVersion = 2;
inline constexpr std::uint8_t kSuite = 1;
inline constexpr std::size_t kOverheadV2 = 1188;  // envelope length minus plaintext length

// Views into the bytes given to parse; valid as long as those bytes are.
struct ParsedEnvelope {
  ByteView header;                    // offset 0 to the end of the encapsulation
  ByteView encapsulation;             // 1120 bytes
  ByteView aead_part;                 // L bytes
  std::optional<ByteView> key_id;     // version 2 only
  std::uint8_t version = 0;
  std::uint8_t suite = 0;
};

// Kem(Rng|NonContributory) from the encapsulation, Aead(Rng) when no nonce can be drawn.
Result<Bytes, Error> hpke_seal(const kem::PublicKey& recipient, ByteView plaintext, ByteView context);

// Strict: Malformed (short, wrong encapsulation length, L not matching the rest or below 40,
// trailing bytes), BadMagic, UnsupportedVersion(v), UnsupportedSuite(s), tested in that order.
Result<ParsedEnvelope, Error> parse(ByteView bytes);

// parse's errors, then Kem(...) from decapsulation, then Aead(Decrypt) for a wrong key pair, a
// wrong context or any altered byte. The key identifier is not compared, only authenticated.
Result<SecretBytes, Error> hpke_open(const kem::KeyPair& key_pair, ByteView bytes, ByteView context);

}  // namespace veilbox::envelope
