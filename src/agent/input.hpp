#pragma once
// Writing request lines to the agent's input. Private to the bridge.
#include <chrono>
#include <string_view>

#include "agent/agent.hpp"

namespace agent::detail {

// Writes one whole request line, waiting at most until `deadline` while the agent does not read.
// Fails with "agent local arrêté" once the input is closed, or with "écriture vers l'agent local
// impossible : …". Any thread; blocks the caller until its line is written or has failed.
support::Status write_request(AgentState& st, std::string_view line, std::chrono::steady_clock::time_point deadline);

// Closes the input (the agent sees its end); a write in progress gives up within 50 ms and the
// lines still queued fail with "agent local arrêté". Idempotent.
void close_input(AgentState& st);

}  // namespace agent::detail
