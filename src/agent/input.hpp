#pragma once
// Writing request lines to the agent's input. Private to the bridge.
#include <string>

#include "agent/agent.hpp"

namespace agent::detail {

// Queues a request line behind those queued before it. Fails with "agent local arrêté", leaving
// `ticket` as it was, once the input is closed. Any thread; never blocks on the agent.
support::Status queue_request(AgentState& st, WriteTicket&& ticket);

// Writes the queue, lines in the order queued, unless another thread is writing it (that one
// then writes what is queued here too, and this returns at once). Each line waits at most until
// its own deadline while the agent does not read; a line cut short by its deadline is finished
// before the next one, so lines never tear. Every line written or failed is settled (`settle`)
// on the writing thread with no lock held.
void flush(AgentState& st);

// What becomes of a call once its line is written (its answer limit starts) or has failed (the
// call fails with that text). Defined with the calls.
void settle(AgentState& st, WriteTicket& ticket, support::Status written);

// While one lives on a thread, the calls made there only queue their lines; they are written
// when the outermost scope ends, together (for code that makes several calls in a row: the
// page's calls handed in together, a batch of completions that call again). Any thread.
class WriteLater {
 public:
  WriteLater();
  ~WriteLater();
  WriteLater(const WriteLater&) = delete;
  WriteLater& operator=(const WriteLater&) = delete;
  // True when a scope lives on this thread, which then writes `st`'s queue at its end.
  static bool defer(AgentState& st);
};

// Closes the input (the agent sees its end); a write in progress gives up within 50 ms and the
// lines still queued fail with "agent local arrêté". Idempotent.
void close_input(AgentState& st);

}  // namespace agent::detail
