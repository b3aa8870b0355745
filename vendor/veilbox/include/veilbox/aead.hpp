#pragma once
// XChaCha20-Poly1305 with the 24-byte nonce carried in front: nonce || ciphertext || tag.
#include <string_view>

#include "veilbox/bytes.hpp"

namespace veilbox::aead {

enum class Error : std::uint8_t { BadLength, Decrypt, Rng };

// "BadLength", "Decrypt", "Rng".
std::string_view to_string(Error e) noexcept;

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kOverhead = kNonceBytes + kTagBytes;

// BadLength when key is not 32 bytes; Decrypt when the cipher fails. Any thread.
Result<Bytes, Error> seal_with_nonce(ByteView key, std::span<const std::uint8_t, kNonceBytes> nonce,
                                     ByteView plaintext, ByteView associated_data);

// As seal_with_nonce with a fresh random nonce; Rng when none can be drawn.
Result<Bytes, Error> aead_encrypt(ByteView key, ByteView plaintext, ByteView associated_data);

// BadLength when key is not 32 bytes; Decrypt when sealed is shorter than 40 bytes or does not
// authenticate. The plaintext comes back in a wiping buffer. Any thread.
Result<SecretBytes, Error> aead_decrypt(ByteView key, ByteView sealed, ByteView associated_data);

}  // namespace veilbox::aead
