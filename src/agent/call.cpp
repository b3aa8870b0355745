// agent_call: number the call, file its slot, queue the request line, wait with a limit.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <cstring>
#include <vector>

#include "agent/agent.hpp"
#include "handover.hpp"
#include "input.hpp"

namespace agent {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void forget(PendingCalls& pending, std::uint64_t n, const std::shared_ptr<Call>& call) {
  std::lock_guard lock(pending.m);
  const auto it = pending.slots.find(n);
  if (it != pending.slots.end() && it->second == call) pending.slots.erase(it);
}

std::int64_t ticks(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Lowers `sweep_at` to `at`; true when this call did it (and must arm the timer).
bool lower_sweep(PendingCalls& pending, std::int64_t at) {
  std::int64_t current = pending.sweep_at.load();
  while (at < current) {
    if (pending.sweep_at.compare_exchange_weak(current, at)) return true;
  }
  return false;
}

// Fails the calls whose deadline has passed and arms the next sweep for the earliest remaining
// one. A timer per call would cost a timer operation per call; with one limit for all calls the
// deadlines only grow, so this fires about once per limit.
void sweep(const std::shared_ptr<PendingCalls>& pending, runtime::Runtime& rt, std::int64_t target);

void arm(const std::shared_ptr<PendingCalls>& pending, runtime::Runtime& rt, std::int64_t at) {
  const auto delay = std::chrono::nanoseconds(at - ticks(Clock::now()));
  rt.after(delay, [pending, &rt, at] { sweep(pending, rt, at); });
}

void sweep(const std::shared_ptr<PendingCalls>& pending, runtime::Runtime& rt, std::int64_t target) {
  std::vector<std::shared_ptr<Call>> expired;
  std::int64_t next = kNoDeadline;
  {
    std::lock_guard lock(pending->m);
    std::int64_t armed = target;
    pending->sweep_at.compare_exchange_strong(armed, kNoDeadline);
    const std::int64_t now = ticks(Clock::now());
    for (auto it = pending->slots.begin(); it != pending->slots.end();) {
      const std::int64_t deadline = it->second->deadline.load();
      if (deadline <= now) {
        expired.push_back(std::move(it->second));
        it = pending->slots.erase(it);
      } else {
        next = std::min(next, deadline);
        ++it;
      }
    }
  }
  for (const auto& call : expired) call->fulfil(support::fail(texte::kDelai));
  if (next != kNoDeadline && lower_sweep(*pending, next)) arm(pending, rt, next);
}

// One completion; its failure must not cost the others of its batch their answer.
void complete(RawCompletion& done, RawOutcome outcome) {
  try {
    done(std::move(outcome));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[coque] fin d'appel de l'agent interrompue : %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[coque] fin d'appel de l'agent interrompue\n");
  }
}

void run_ready(const std::shared_ptr<Completions>& completions) {
  std::vector<std::pair<RawCompletion, RawOutcome>> batch;
  {
    std::lock_guard lock(completions->m);
    batch.swap(completions->ready);
    completions->scheduled = false;
  }
  {
    // What arrives meanwhile goes to another task, so a slow completion holds up only its batch.
    // The calls the batch makes go out together at its end, in one write.
    detail::WriteLater later;
    for (auto& [done, outcome] : batch) complete(done, std::move(outcome));
  }
  // The batch's room serves the next one.
  batch.clear();
  std::lock_guard lock(completions->m);
  if (completions->ready.empty()) completions->ready.swap(batch);
}

// What a CompleteHere scope of this thread waits for (its calls' completions), and what it keeps.
struct KeptHere {
  const Completions* completions = nullptr;
  runtime::Runtime* rt = nullptr;
  std::shared_ptr<Completions> owner;
  std::optional<std::pair<RawCompletion, RawOutcome>> kept;
};
thread_local KeptHere here;

// What a HandOverTogether scope of this thread has gathered.
struct Together {
  bool open = false;
  std::shared_ptr<Completions> completions;
  runtime::Runtime* rt = nullptr;
  std::vector<std::pair<RawCompletion, RawOutcome>> gathered;
};
thread_local Together together;

// Takes the completion kept here, if any, and ends the scope's wait.
std::optional<std::pair<RawCompletion, RawOutcome>> take_kept() {
  here.completions = nullptr;
  return std::exchange(here.kept, std::nullopt);
}

// One turn of a lane: the work waiting, in order, its calls' lines queued as it runs; then the lane
// is handed on (to another task when more work came meanwhile) before the lines are written, so
// that work arriving while the agent's input is full still has its lines queued at once.
void run_lane(const std::shared_ptr<AgentState>& state, runtime::Runtime& rt) {
  Lane& lane = *state->lane;
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(lane.m);
    batch.swap(lane.work);
  }
  {
    detail::WriteLater later;
    for (const auto& work : batch) runtime::run_guarded(work);
    bool more;
    {
      std::lock_guard lock(lane.m);
      more = !lane.work.empty();
      lane.running = more;
    }
    if (more) rt.spawn([state, &rt] { run_lane(state, rt); });
  }  // the lines are written here
}

}  // namespace

namespace detail {

void hand_over(runtime::Runtime& rt, const std::shared_ptr<Completions>& completions, RawCompletion done,
               RawOutcome outcome) {
  if (here.completions == completions.get() && !here.kept) {
    here.rt = &rt;
    here.owner = completions;
    here.kept.emplace(std::move(done), std::move(outcome));
    return;
  }
  if (together.open && (!together.completions || together.completions == completions)) {
    together.completions = completions;
    together.rt = &rt;
    together.gathered.emplace_back(std::move(done), std::move(outcome));
    return;
  }
  bool post;
  {
    std::lock_guard lock(completions->m);
    completions->ready.emplace_back(std::move(done), std::move(outcome));
    post = !std::exchange(completions->scheduled, true);
  }
  if (post) rt.spawn([completions] { run_ready(completions); });
}

HandOverTogether::HandOverTogether() { together.open = true; }

HandOverTogether::~HandOverTogether() {
  together.open = false;
  if (together.gathered.empty()) return;
  const std::shared_ptr<Completions> completions = std::move(together.completions);
  together.completions = nullptr;
  bool post;
  {
    std::lock_guard lock(completions->m);
    if (completions->ready.empty()) {
      completions->ready.swap(together.gathered);
    } else {
      completions->ready.insert(completions->ready.end(), std::make_move_iterator(together.gathered.begin()),
                                std::make_move_iterator(together.gathered.end()));
    }
    post = !std::exchange(completions->scheduled, true);
  }
  together.gathered.clear();
  if (post) together.rt->spawn([completions] { run_ready(completions); });
}

CompleteHere::CompleteHere(const Completions& completions) {
  here.completions = &completions;
  here.kept.reset();
}

void CompleteHere::run() {
  if (auto kept = take_kept()) {
    here.owner.reset();
    complete(kept->first, std::move(kept->second));
  }
}

CompleteHere::~CompleteHere() {
  if (auto kept = take_kept()) hand_over(*here.rt, std::exchange(here.owner, nullptr), std::move(kept->first), std::move(kept->second));
}

void settle(AgentState& st, WriteTicket& ticket, support::Status written) {
  if (!written) {
    forget(*st.pending, ticket.id, ticket.call);
    ticket.call->fulfil(support::fail(written.error()));
    return;
  }
  // The limit counts from the end of the write. Without the table's lock: the sweep reads it.
  const std::int64_t deadline = ticks(Clock::now() + ticket.limit);
  ticket.call->deadline.store(deadline);
  if (lower_sweep(*st.pending, deadline)) arm(st.pending, *ticket.rt, deadline);
}

}  // namespace detail

void in_order(const std::shared_ptr<AgentState>& state, runtime::Runtime& rt, std::function<void()> work) {
  Lane& lane = *state->lane;
  {
    std::lock_guard lock(lane.m);
    lane.work.push_back(std::move(work));
    if (std::exchange(lane.running, true)) return;
  }
  rt.spawn([state, &rt] { run_lane(state, rt); });
}

void agent_call(AgentState& st, runtime::Runtime& rt, std::string_view method, const nlohmann::json& params,
                Completion done, CallOptions options) {
  // The tree is built on the worker that runs the completion, never on the reader thread.
  agent_call_raw(st, rt, method, params, [done = std::move(done)](RawOutcome raw) {
    if (!raw) return done(support::fail(raw.error()));
    done(parse_result(*raw));
  }, options);
}

void agent_call_raw(AgentState& st, runtime::Runtime& rt, std::string_view method, const nlohmann::json& params,
                    RawCompletion done, CallOptions options) {
  const auto started = Clock::now();
  // Limits far beyond any real wait are cut to a year, so that deadlines cannot overflow.
  constexpr Clock::duration kYear = std::chrono::hours(24 * 365);
  options.limit = std::clamp(options.limit, Clock::duration::zero(), kYear);
  const auto write_limit = std::clamp(options.write_limit.value_or(options.limit), Clock::duration::zero(), kYear);
  // The completion always runs on a worker, never on the reader thread nor inside this call.
  st.completions->rt.store(&rt, std::memory_order_relaxed);
  if (!st.running->load()) {
    detail::hand_over(rt, st.completions, std::move(done),
                      st.start_error.empty() ? support::fail(texte::kArrete)
                                             : support::fail(std::string(texte::kIndisponible) + st.start_error));
    return;
  }
  const std::uint64_t n = st.next_id.fetch_add(1);
  auto slot = std::make_shared<Call>();
  slot->done = std::move(done);
  slot->rt = &rt;
  slot->completions = st.completions;
  // Whoever fills the slot holds the call meanwhile; the callback stays small enough to need no
  // memory of its own.
  slot->on_ready([call = slot.get()](RawOutcome outcome) {
    detail::hand_over(*call->rt, call->completions, std::move(call->done), std::move(outcome));
  });
  std::shared_ptr<Call> replaced;
  {
    std::lock_guard lock(st.pending->m);
    replaced = std::exchange(st.pending->slots[n], slot);
  }
  if (replaced) replaced->fulfil(support::fail(texte::kArrete));
  // The reader may have drained the table between the first check and the filing: a slot filed
  // after that would wait for nothing.
  if (!st.running->load()) {
    forget(*st.pending, n, slot);
    slot->fulfil(support::fail(texte::kArrete));
    return;
  }

  WriteTicket ticket{encode_request(n, method, params), started + write_limit, slot, n, options.limit, &rt};
  if (auto queued = detail::queue_request(st, std::move(ticket)); !queued) {
    forget(*st.pending, n, slot);
    slot->fulfil(support::fail(queued.error()));
    return;
  }
  if (!detail::WriteLater::defer(st)) detail::flush(st);
}

std::optional<Outcome> call_wait(AgentState& state, runtime::Runtime& rt, std::string_view method,
                                 const nlohmann::json& params, std::chrono::steady_clock::duration wait_limit) {
  const auto deadline = Clock::now() + wait_limit;
  auto answer = runtime::OneShot<Outcome>::make();
  CallOptions options;
  options.write_limit = wait_limit;
  agent_call(state, rt, method, params, [answer](Outcome o) { answer->fulfil(std::move(o)); }, options);
  return answer->wait_for(std::max(deadline - Clock::now(), Clock::duration::zero()));
}

}  // namespace agent
