#pragma once
// A PIN in memory: copied out of the caller's string, which is overwritten at once, and wiped
// again when released.
#include <cps/cps.hpp>

#include <string.h>

#include <string>
#include <vector>

namespace cps {

class SecretText {
 public:
  explicit SecretText(std::string& source) : bytes_(source.begin(), source.end()) { wipe(source); }
  ~SecretText() { explicit_bzero(bytes_.data(), bytes_.size()); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes_.data()); }
  unsigned long size() const { return bytes_.size(); }

 private:
  std::vector<char> bytes_;
};

}  // namespace cps
