#pragma once
// Managed state that start-up registers before the application is built and that the command
// dispatcher and the event handlers reach. Every member is safe to use from any thread.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// A downloaded, signature-checked update waiting to be installed. Filled by the update checks,
// taken by exactly one install path.
struct PendingUpdate {
  nlohmann::json release;              // the release entry of the manifest
  std::vector<std::uint8_t> package;   // verified package bytes
  std::string version;
};

struct PendingUpdateState {
  std::mutex lock;
  std::optional<PendingUpdate> pending;
};

// mailto: links that arrived (command line, second start) and that the page has not taken yet,
// in arrival order.
struct PendingMailto {
  std::mutex lock;
  std::vector<std::string> urls;
};

// Takes the whole list, leaving it empty.
std::vector<std::string> take_pending_mailto(PendingMailto& state);

}  // namespace shell
