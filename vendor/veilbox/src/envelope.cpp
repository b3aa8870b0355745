// The sealed envelope "VBEV": writes version 2, reads versions 1 and 2.
#include "veilbox/envelope.hpp"

#include <algorithm>

#include "aead_into.hpp"
#include "envelope_seal.hpp"
#include "hybrid.hpp"
#include "veilbox/random.hpp"

namespace veilbox::envelope {
namespace {

using Kind = Error::Kind;

// Seals a plaintext to a hybrid public key and opens it again. Sealing encapsulates a shared key,
// derives the AEAD key from it with HKDF, and encrypts with the header and the caller's context as
// associated data. Opening first has parse check the layout, then decapsulates, derives the same
// key and decrypts. Versions 1 and 2 share this key label, so changing it would make existing
// envelopes of either version unreadable.
constexpr std::string_view kAeadKeyLabel = "veilbox/envelope/v1/suite1/aead-key";
constexpr std::uint8_t kMagic[4] = {'V', 'B', 'E', 'V'};
constexpr std::size_t kFixedBytes = 8;  // magic, version, suite, encapsulation length
constexpr std::size_t kLengthField = 4;

// Version 1 headers are therefore 1128 bytes and version 2 headers 1144.
std::size_t key_id_bytes(std::uint8_t version) { return version == 2 ? keys::kKeyIdBytes : 0; }

// Appends the low bytes of v, highest first: put_be(out, 1120, 2) appends 0x04, 0x60.
void put_be(Bytes& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_be32(const std::uint8_t* p) {
  // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24 would
  // not fit.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

Result<SecretBytes, kdf::Error> aead_key_of(const kem::SharedKey& shared) {
  return kdf::kdf_expand_sha256(shared.bytes, std::nullopt,
                                ByteView(reinterpret_cast<const std::uint8_t*>(kAeadKeyLabel.data()),
                                         kAeadKeyLabel.size()),
                                aead::kKeyBytes);
}

// The two parts are joined without a separator. The boundary stays unambiguous because the version
// byte inside the header fixes the header's length.
Bytes associated_data(ByteView header, ByteView context) {
  Bytes ad(header.begin(), header.end());
  ad.insert(ad.end(), context.begin(), context.end());
  return ad;
}

}  // namespace

namespace detail {

// Makes no random draws, so equal inputs give equal bytes. The caller must pass a sent that was
// encapsulated to this recipient; nothing here checks it. Only version 2 gets the key identifier,
// and other version bytes get the shorter header.
Result<Bytes, Error> seal_encapsulated(const kem::PublicKey& recipient, const kem::Encapsulated& sent,
                                       ByteView plaintext, ByteView context,
                                       std::span<const std::uint8_t, aead::kNonceBytes> nonce,
                                       std::uint8_t version) {
  const auto encapsulation = sent.encapsulation.to_bytes();
  if (encapsulation.size() >= 65536) return Error::of(Kind::TooLarge);
  // The aead length must fit its u32 field, so the longest plaintext is 2^32 - 41 bytes.
  if (plaintext.size() + aead::kOverhead >= (std::uint64_t{1} << 32)) return Error::of(Kind::TooLarge);

  Bytes out;
  // Reserves the final size, 1188 bytes plus the plaintext for version 2, so the later resize does
  // not move what is already written.
  out.reserve(kFixedBytes + keys::kKeyIdBytes + encapsulation.size() + kLengthField + plaintext.size() +
              aead::kOverhead);
  out.insert(out.end(), kMagic, kMagic + 4);
  out.push_back(version);
  out.push_back(kSuite);
  put_be(out, encapsulation.size(), 2);
  if (version == 2) {
    const auto id = keys::key_id(recipient.to_bytes());
    out.insert(out.end(), id.begin(), id.end());
  }
  out.insert(out.end(), encapsulation.begin(), encapsulation.end());

  auto key = aead_key_of(sent.shared_key);
  if (!key) return Error::of(key.error());
  // The aead part is written in place, behind its length, so 1 MiB is never copied twice.
  const Bytes ad = associated_data(out, context);
  const std::size_t part_len = plaintext.size() + aead::kOverhead;
  // Appended only after ad was copied from out: the associated data ends at the encapsulation, and
  // parse leaves the length out of its header view too.
  put_be(out, part_len, 4);
  const std::size_t part_at = out.size();
  out.resize(part_at + part_len);
  auto sealed = aead::detail::seal_into(*key, nonce, plaintext, ad, out.data() + part_at);
  if (!sealed) return Error::of(sealed.error());
  return out;
}

}  // namespace detail

Result<Bytes, Error> hpke_seal(const kem::PublicKey& recipient, ByteView plaintext, ByteView context) {
  auto sent = kem::encapsulate(recipient);
  if (!sent) return Error::of(sent.error());
  std::array<std::uint8_t, aead::kNonceBytes> nonce{};
  if (!random_bytes(nonce)) return Error::of(aead::Error::Rng);
  return detail::seal_encapsulated(recipient, *sent, plaintext, context, nonce, kVersion);
}

Result<ParsedEnvelope, Error> parse(ByteView bytes) {
  if (bytes.size() < kFixedBytes) return Error::of(Kind::Malformed);
  if (!std::equal(kMagic, kMagic + 4, bytes.begin())) return Error::of(Kind::BadMagic);
  const std::uint8_t version = bytes[4];
  // Tested before the suite and the lengths, since the version decides how the remaining bytes are
  // laid out.
  if (version != 1 && version != 2) return Error::version(version);
  const std::uint8_t suite = bytes[5];
  if (suite != kSuite) return Error::suite(suite);
  const std::size_t enc_len = std::size_t{bytes[6]} << 8 | bytes[7];
  if (enc_len != kem::kEncapsulationBytes) return Error::of(Kind::Malformed);

  const std::size_t k = key_id_bytes(version);
  const std::size_t header_end = kFixedBytes + k + kem::kEncapsulationBytes;  // 1128 + k
  if (bytes.size() < header_end) return Error::of(Kind::Malformed);
  // With this check passed, reading the length field stays in bounds and the subtraction for rest
  // cannot wrap.
  if (bytes.size() < header_end + kLengthField) return Error::of(Kind::Malformed);
  const std::size_t aead_len = get_be32(bytes.data() + header_end);
  const std::size_t rest = bytes.size() - header_end - kLengthField;
  // Equality refuses both truncated input and trailing bytes. The smallest version 2 envelope is
  // 1144 + 4 + 40 = 1188 bytes, an empty plaintext.
  if (aead_len != rest || aead_len < aead::kOverhead) return Error::of(Kind::Malformed);

  ParsedEnvelope p;
  p.header = bytes.first(header_end);
  p.encapsulation = bytes.subspan(kFixedBytes + k, kem::kEncapsulationBytes);
  p.aead_part = bytes.subspan(header_end + kLengthField, aead_len);
  if (version == 2) p.key_id = bytes.subspan(kFixedBytes, keys::kKeyIdBytes);
  p.version = version;
  p.suite = suite;
  return p;
}

Result<SecretBytes, Error> hpke_open(const kem::KeyPair& key_pair, ByteView bytes, ByteView context) {
  auto parsed = parse(bytes);
  if (!parsed) return parsed.error();
  auto encapsulation = kem::Encapsulation::from_bytes(parsed->encapsulation);
  if (!encapsulation) return Error::of(encapsulation.error());
  auto shared = kem::decapsulate(*encapsulation, key_pair.secret_key);
  if (!shared) return Error::of(shared.error());
  auto key = aead_key_of(*shared);
  if (!key) return Error::of(key.error());
  // The header goes in exactly as received, so an altered key identifier passes every step above
  // and fails only here.
  auto plain = aead::aead_decrypt(*key, parsed->aead_part, associated_data(parsed->header, context));
  if (!plain) return Error::of(plain.error());
  return std::move(plain).value();
}

}  // namespace veilbox::envelope
