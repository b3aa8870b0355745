#include <sodium.h>

#include "sodium_init.hpp"
#include "veilbox/bytes.hpp"

namespace veilbox {

void wipe(void* data, std::size_t len) noexcept {
  if (data != nullptr && len != 0) sodium_memzero(data, len);
}

void detail::sodium_ready() noexcept {
  // sodium_init is thread-safe and idempotent; the static only saves the repeated call.
  static const int rc = sodium_init();
  (void)rc;
}

}  // namespace veilbox
