/*
 * Wraps libcrypto's digest so that a failure at any step ends as an empty string, both for pieces
 * fed by a caller and for a whole file.
 */
#include "sha256_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dictation_models::detail {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()), ok_(ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1) {}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(const void* data, std::size_t size) {
  // A failure sticks: later pieces are skipped and hex() answers empty.
  if (ok_ && EVP_DigestUpdate(ctx_, data, size) != 1) ok_ = false;
}

std::string Sha256::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // Finalizing ends the context, so one object serves one digest.
  if (!ok_ || EVP_DigestFinal_ex(ctx_, md, &len) != 1) return {};
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    // High half first: 0xa5 becomes "a5".
    out.push_back(digits[md[i] >> 4]);
    out.push_back(digits[md[i] & 0xf]);
  }
  return out;
}

std::string sha256_of_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  Sha256 h;
  char buf[8192];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is repeated, not taken for a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    h.update(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok ? h.hex() : std::string();
}

}  // namespace dictation_models::detail
