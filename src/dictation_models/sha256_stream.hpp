#pragma once
// SHA-256 over a stream of pieces, with OpenSSL's libcrypto (hardware SHA where the CPU has it).
#include <openssl/evp.h>

#include <cstddef>
#include <string>

namespace dictation_models::detail {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  bool ok() const { return ok_; }
  void update(const void* data, std::size_t size);
  // 64 lowercase hexadecimal digits; empty when libcrypto failed at any point.
  std::string hex();

 private:
  EVP_MD_CTX* ctx_;
  bool ok_;
};

// The digest of a whole file read in 8 KiB pieces; empty when it cannot be opened or read.
std::string sha256_of_file(const std::string& path);

}  // namespace dictation_models::detail
