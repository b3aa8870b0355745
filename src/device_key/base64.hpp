#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/") as the page sends and receives it: always
// written with "=" fill; read strictly: correct fill, no whitespace, zero bits after the data.
#include <support/result.hpp>

#include <veilbox/bytes.hpp>

#include <string>
#include <string_view>

namespace device_key {

std::string base64_encode(veilbox::ByteView bytes);

// The decoded bytes in a wiping buffer, or the decoder's text: "Invalid symbol <byte>, offset
// <i>.", "Invalid input length: <n>", "Invalid last symbol <byte>, offset <i>.", "Invalid padding".
support::Result<veilbox::SecretBytes> base64_decode(std::string_view text);

// Whether `text` is canonical padded Base64, with the decoder's text when it is not. Empty input
// is valid.
support::Status base64_check(std::string_view text);

}  // namespace device_key
