#include "memory_probe/memory_probe.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "diagnostic_log/diagnostic_log.hpp"
#include "runtime/runtime.hpp"

namespace memory_probe {
namespace {

std::string megabytes(std::optional<std::uint64_t> mb) { return mb ? std::to_string(*mb) + " Mo" : "?"; }

}  // namespace

std::string memory_line(std::optional<std::uint64_t> shell_mb, std::optional<std::uint64_t> page_mb,
                        std::optional<bool> session_locked, std::optional<bool> window_visible) {
  std::string line = "[coque] mémoire : coque " + megabytes(shell_mb) + ", page " + megabytes(page_mb);
  line += " — session ";
  line += session_locked ? (*session_locked ? "verrouillée" : "active") : "?";
  line += ", fenêtre ";
  line += window_visible ? (*window_visible ? "visible" : "recouverte") : "?";
  return line;
}

void sample_once(const std::optional<std::filesystem::path>& log_path, const Hook& hook,
                 std::chrono::steady_clock::duration reply_limit) {
  std::optional<bool> visible;
  if (hook) {
    // The slot outlives a late reply: the hook may answer after we stopped waiting.
    auto slot = runtime::OneShot<std::optional<bool>>::make();
    hook([slot](std::optional<bool> v) { slot->fulfil(v); });
    if (auto reply = slot->wait_for(reply_limit)) visible = *reply;
  }
  // Neither memory figure nor the session state can be measured on this platform.
  diagnostic_log::append(log_path, memory_line(std::nullopt, std::nullopt, std::nullopt, visible));
}

void spawn(std::optional<std::filesystem::path> log_path, Hook hook, std::chrono::steady_clock::duration period) {
  try {
    std::thread([path = std::move(log_path), h = std::move(hook), period] {
      for (;;) {
        std::this_thread::sleep_for(period);
        sample_once(path, h);
      }
    }).detach();
  } catch (const std::exception& e) {
    // A set-up that cannot start its probe stops the process, as a failed set-up must.
    std::fprintf(stderr, "[coque] sonde mémoire impossible à lancer : %s\n", e.what());
    std::abort();
  }
}

}  // namespace memory_probe
