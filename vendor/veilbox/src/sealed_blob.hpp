#pragma once
// The VBSK sealing step with its nonce given; seal_pair draws the nonce, tests pass their own.
#include "veilbox/keys.hpp"

namespace veilbox::keys {
Result<Bytes, Error> seal_pair_with_nonce(std::uint8_t kind, ByteView key, ByteView plaintext,
                                          ByteView context, std::span<const std::uint8_t, 24> nonce);
}
