#pragma once
// The operating system's random source: the getrandom system call in a loop (retrying on EINTR,
// continuing after short reads), /dev/urandom when the kernel lacks it.
#include <string>

#include "veilbox/bytes.hpp"

namespace veilbox {

// Fills out completely, or fails with the operating system's error text; on failure out is
// wiped (no partly filled buffer survives). Any thread.
Result<void, std::string> random_bytes(std::span<std::uint8_t> out);

}  // namespace veilbox
