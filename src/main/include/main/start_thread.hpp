#pragma once
// Runs one start-up task on a thread of its own with an 8 MiB stack and waits for it,
// as the application context needs. Main thread.
#include <cstddef>
#include <functional>

namespace shell {

inline constexpr std::size_t kStartThreadStack = 8u * 1024u * 1024u;

// Returns false, without running `work`, when the thread cannot be created.
[[nodiscard]] bool run_on_start_thread(const std::function<void()>& work,
                                       std::size_t stack = kStartThreadStack);

}  // namespace shell
