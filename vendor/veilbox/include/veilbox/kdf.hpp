#pragma once
// HKDF with SHA-256 (RFC 5869), the one key-derivation step of the sealed formats.
#include <optional>
#include <string_view>

#include "veilbox/bytes.hpp"

namespace veilbox::kdf {

enum class Error : std::uint8_t { OutputTooLong, BadParams };

// "OutputTooLong", "BadParams".
std::string_view to_string(Error e) noexcept;

// Longest output HKDF-Expand allows with SHA-256: 255 blocks of 32 bytes.
inline constexpr std::size_t kMaxOutput = 255 * 32;

// HKDF-Extract(salt, ikm) then HKDF-Expand(prk, info, length). An absent salt means 32 zero bytes.
// Fails with OutputTooLong when length > kMaxOutput. Every key state is wiped. Any thread.
Result<SecretBytes, Error> kdf_expand_sha256(ByteView ikm, std::optional<ByteView> salt, ByteView info,
                                             std::size_t length);

}  // namespace veilbox::kdf
