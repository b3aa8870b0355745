#pragma once
// SHA-256 (FIPS 180-4) of whole files, for the model check. Pure C++, no library: the engine links
// nothing but whisper.cpp, ggml and libpulse-simple.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sha256 {

namespace detail {

class State {
 public:
  State();
  void update(const void* data, std::size_t size);
  // Finishes the digest and writes it as 64 lowercase hexadecimal digits. Call once.
  std::string hex();

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> buf_{};
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace detail

// The digest of a byte string (used by the tests' known answers).
std::string of_bytes(std::string_view bytes);

// The digest of a file read in 64 KiB chunks; empty when it cannot be opened or a read fails.
std::optional<std::string> of_file(const std::string& path);

}  // namespace sha256
