#pragma once
// The envelope's writing step once the encapsulation and the nonce exist; hpke_seal and the
// test-only seeded sealer share it.
#include "veilbox/envelope.hpp"

namespace veilbox::envelope::detail {
Result<Bytes, Error> seal_encapsulated(const kem::PublicKey& recipient, const kem::Encapsulated& sent,
                                       ByteView plaintext, ByteView context,
                                       std::span<const std::uint8_t, aead::kNonceBytes> nonce,
                                       std::uint8_t version);
}
