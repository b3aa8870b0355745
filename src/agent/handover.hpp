#pragma once
// Handing a call's completion to the run time. Private to the bridge.
#include <optional>
#include <utility>

#include "agent/agent.hpp"

namespace agent::detail {

// Queues `done` with `outcome` for a worker of `rt` (one run-time task per batch).
void hand_over(runtime::Runtime& rt, const std::shared_ptr<Completions>& completions, RawCompletion done,
               RawOutcome outcome);

// On a worker of the run time that is itself delivering a reply (a big answer parsed there), the
// completion that reply hands over is kept and run on this same worker, by `run`, once the caller
// has let go of its locks: one wake-up of another worker less. A completion left when the scope
// ends, or handed over by a thread that is not in such a scope, goes to the run time as usual.
class CompleteHere {
 public:
  explicit CompleteHere(const Completions& completions);
  ~CompleteHere();
  CompleteHere(const CompleteHere&) = delete;
  CompleteHere& operator=(const CompleteHere&) = delete;
  // Runs the completion kept, if any. Call with no lock held.
  void run();
};

// While one lives on a thread, the completions handed over there gather and go to the run time
// together when it ends: one hold of the queue's lock and at most one wake-up for the lot, rather
// than one each (the reader, around the calls answered in one read). Not nested.
class HandOverTogether {
 public:
  HandOverTogether();
  ~HandOverTogether();
  HandOverTogether(const HandOverTogether&) = delete;
  HandOverTogether& operator=(const HandOverTogether&) = delete;
};

}  // namespace agent::detail
