#pragma once
// libsodium picks its fastest code paths in sodium_init; every entry point that uses it calls this.
namespace veilbox::detail {
void sodium_ready() noexcept;
}
