#pragma once
// Managed state that start-up registers before the application is built and that the command
// dispatcher and the event handlers reach. Every member is safe to use from any thread.
#include "default_mail/default_mail.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// mailto: links that arrived (command line, second start) and that the page has not taken yet.
using PendingMailto = default_mail::PendingMailto;

}  // namespace shell
