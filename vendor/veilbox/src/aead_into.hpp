#pragma once
// The AEAD writing into a buffer the caller owns (nonce, ciphertext, tag: plaintext + 40 bytes),
// so the envelope can seal a large plaintext straight into its own output.
#include "veilbox/aead.hpp"

namespace veilbox::aead::detail {
Result<void, Error> seal_into(ByteView key, std::span<const std::uint8_t, kNonceBytes> nonce, ByteView plaintext,
                              ByteView associated_data, std::uint8_t* out);
}
