/*
 * Hands out the pending URLs and empties the list in one locked swap.
 */
#include "main/state.hpp"

namespace shell {

std::vector<std::string> take_pending_mailto(PendingMailto& state) {
  std::vector<std::string> out;
  std::lock_guard lock(state.lock);
  out.swap(state.urls);
  return out;
}

}  // namespace shell
