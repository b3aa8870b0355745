#pragma once
// Marks bytes derived from a secret as public once the algorithm publishes them (rho is part of
// the encapsulation key). Only the constant-time audit build, run under valgrind, does anything.
#include <cstddef>

#ifdef VEILBOX_CT_AUDIT
#include <valgrind/memcheck.h>
#endif

namespace veilbox::detail {
inline void declassify([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#ifdef VEILBOX_CT_AUDIT
  VALGRIND_MAKE_MEM_DEFINED(p, n);
#endif
}
}  // namespace veilbox::detail
