// The agent's input: calls queue their lines in the order they are made, and one thread at a time
// writes the whole queue with one writev, on behalf of the others. Each line still gets its own
// outcome and deadline.
#include "input.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace agent::detail {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kBloque = "l'agent ne lit plus son entrée (délai dépassé)";
constexpr std::size_t kBatch = 512;  // lines per writev, well under IOV_MAX

std::string blocked_text() { return std::string(texte::kEcriture) + kBloque; }

struct Settled {
  WriteTicket ticket;
  support::Status written;
};

// While the agent does not read: the queued lines past their own deadline fail now, rather than
// when the line being written gives up.
void expire_queued(AgentState& st) {
  std::vector<WriteTicket> expired;
  {
    std::lock_guard lock(st.stdin_m);
    const auto now = Clock::now();
    auto& queue = st.stdin_queue;
    const auto late = std::stable_partition(queue.begin(), queue.end(), [&](const WriteTicket& t) { return now < t.deadline; });
    std::move(late, queue.end(), std::back_inserter(expired));
    queue.erase(late, queue.end());
  }
  for (WriteTicket& t : expired) settle(st, t, support::fail(blocked_text()));
}

// Room of the writing thread, reused from one batch to the next: a busy agent's batches would
// otherwise allocate a few kilobytes each. Taken out while in use (`Room`), so that a use nested
// on the same thread simply starts with room of its own.
thread_local std::vector<WriteTicket> batch_room;
thread_local std::vector<iovec> iov_room;
thread_local std::vector<Settled> settled_room;

template <typename T>
class Room {
 public:
  explicit Room(std::vector<T>& kept) : kept_(kept) { room_.swap(kept_); }
  ~Room() {
    room_.clear();
    if (room_.capacity() > kept_.capacity()) room_.swap(kept_);
  }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  std::vector<T>& operator*() { return room_; }

 private:
  std::vector<T>& kept_;
  std::vector<T> room_;
};

enum class Stop { done, timeout, closing, error };

// Writes every byte of `iov` unless the deadline passes, the input is being closed or a write
// fails. Returns why it stopped; `sent` counts the bytes that went out.
Stop write_all(AgentState& st, int fd, std::vector<iovec>& iov, Clock::time_point deadline, std::size_t& sent,
               int& err) {
  std::size_t first = 0;
  sent = 0;
  while (first < iov.size()) {
    const ssize_t n = ::writev(fd, iov.data() + first, static_cast<int>(iov.size() - first));
    if (n >= 0) {
      auto left = static_cast<std::size_t>(n);
      sent += left;
      while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
      if (first < iov.size()) {
        iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
        iov[first].iov_len -= left;
      }
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      err = errno;
      return Stop::error;
    }
    if (st.stdin_closing.load()) return Stop::closing;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return Stop::timeout;
    expire_queued(st);
    // Short slices, so that a stop in progress and the queued lines' deadlines are seen quickly.
    pollfd p{fd, POLLOUT, 0};
    const auto slice = std::min<Clock::duration>(left, 50ms);
    ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
  }
  return Stop::done;
}

// Called with the lock held by the writer: writes one batch of the queue and says what became of
// each of its lines (`settled`). A line cut short becomes the backlog (finished by the next batch
// first, so lines never tear); lines not started go back to the queue unless they are past their
// own deadline.
void write_batch(AgentState& st, std::unique_lock<std::mutex>& lock, std::vector<Settled>& settled) {
  Room<WriteTicket> batch_held(batch_room);
  std::vector<WriteTicket>& batch = *batch_held;
  batch.reserve(std::min(st.stdin_queue.size(), kBatch));
  auto deadline = Clock::time_point::max();
  while (!st.stdin_queue.empty() && batch.size() < kBatch) {
    batch.push_back(std::move(st.stdin_queue.front()));
    st.stdin_queue.pop_front();
    deadline = std::min(deadline, batch.back().deadline);
  }
  std::string backlog = std::move(st.stdin_backlog);
  st.stdin_backlog.clear();
  const int fd = st.stdin_fd;
  lock.unlock();

  Room<iovec> iov_held(iov_room);
  std::vector<iovec>& iov = *iov_held;
  iov.reserve(batch.size() + 1);
  if (!backlog.empty()) iov.push_back({backlog.data(), backlog.size()});
  for (WriteTicket& t : batch) iov.push_back({t.line.data(), t.line.size()});
  std::size_t sent = 0;
  int err = 0;
  const Stop why = write_all(st, fd, iov, deadline, sent, err);

  std::string error;
  switch (why) {
    case Stop::done: break;
    case Stop::timeout: error = blocked_text(); break;
    case Stop::closing: error = texte::kArrete; break;
    case Stop::error: error = std::string(texte::kEcriture) + std::strerror(err); break;
  }
  lock.lock();
  std::size_t left = sent;
  if (left < backlog.size()) {
    st.stdin_backlog = backlog.substr(left);
    left = 0;
  } else {
    left -= backlog.size();
  }
  const auto now = Clock::now();
  std::vector<WriteTicket> again;
  for (WriteTicket& t : batch) {
    if (left >= t.line.size()) {
      left -= t.line.size();
      settled.push_back({std::move(t), {}});
    } else if (left > 0) {
      st.stdin_backlog = t.line.substr(left);
      left = 0;
      settled.push_back({std::move(t), support::fail(error)});
    } else if (why == Stop::timeout && now < t.deadline) {
      again.push_back(std::move(t));
    } else {
      settled.push_back({std::move(t), support::fail(error)});
    }
  }
  st.stdin_queue.insert(st.stdin_queue.begin(), std::make_move_iterator(again.begin()),
                        std::make_move_iterator(again.end()));
}

thread_local int later_depth = 0;
thread_local std::vector<AgentState*> later_states;

}  // namespace

support::Status queue_request(AgentState& st, WriteTicket&& ticket) {
  std::lock_guard lock(st.stdin_m);
  if (st.stdin_fd < 0) return support::fail(texte::kArrete);
  st.stdin_queue.push_back(std::move(ticket));
  return {};
}

void flush(AgentState& st) {
  std::unique_lock lock(st.stdin_m);
  if (st.stdin_writing) return;
  st.stdin_writing = true;
  Room<Settled> settled_held(settled_room);
  std::vector<Settled>& settled = *settled_held;
  while (!st.stdin_queue.empty() && st.stdin_fd >= 0 && !st.stdin_closing.load()) {
    write_batch(st, lock, settled);
    if (settled.empty()) continue;
    // Still the writer meanwhile: lines queued now are written by the next turn of this loop.
    lock.unlock();
    for (Settled& s : settled) settle(st, s.ticket, std::move(s.written));
    settled.clear();
    lock.lock();
  }
  st.stdin_writing = false;
  st.stdin_cv.notify_all();
}

WriteLater::WriteLater() { ++later_depth; }

WriteLater::~WriteLater() {
  if (--later_depth > 0) return;
  std::vector<AgentState*> states;
  states.swap(later_states);
  for (AgentState* st : states) flush(*st);
}

bool WriteLater::defer(AgentState& st) {
  if (later_depth == 0) return false;
  if (std::find(later_states.begin(), later_states.end(), &st) == later_states.end()) later_states.push_back(&st);
  return true;
}

void close_input(AgentState& st) {
  // A write in progress gives up within one poll slice once it sees this.
  st.stdin_closing.store(true);
  std::deque<WriteTicket> left;
  {
    std::unique_lock lock(st.stdin_m);
    st.stdin_cv.wait(lock, [&] { return !st.stdin_writing; });
    if (st.stdin_fd >= 0) ::close(st.stdin_fd);
    st.stdin_fd = -1;
    left.swap(st.stdin_queue);
  }
  for (WriteTicket& t : left) settle(st, t, support::fail(texte::kArrete));
}

}  // namespace agent::detail
