#pragma once
// The agent's standard-output reader: completes calls, relays events, and fails every waiting call
// when the output ends. Private to the bridge.
#include <filesystem>
#include <optional>

#include "agent/agent.hpp"

namespace agent::detail {

// Reads `fd` (which it owns) until the end of the agent's output, then sets `running` to false,
// logs how many calls were waiting and fails them all. Blocks the calling thread. Completes calls
// and relays events only while `gate` is open; marks it ended last.
// Replies of 256 KiB or more are parsed on the calls' run time, so that one big answer does not
// hold up the others behind it.
void read_agent_output(int fd, std::shared_ptr<PendingCalls> pending, std::shared_ptr<std::atomic<bool>> running,
                       std::shared_ptr<Completions> completions, std::shared_ptr<ReaderGate> gate,
                       EventSink on_event, std::optional<std::filesystem::path> log_path);

// Waits at most `grace` for the reader to end, then closes its gate. Any thread.
void close_reader_gate(ReaderGate& gate, std::chrono::steady_clock::duration grace);

}  // namespace agent::detail
