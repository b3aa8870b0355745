// The agent's input: callers queue their lines and one of them at a time writes the whole queue
// with one writev, on behalf of the others. Each line still gets its own outcome and deadline.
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

namespace agent {

using Clock = std::chrono::steady_clock;

struct WriteTicket {
  enum class State { queued, writing, written, failed };
  std::string_view line;
  Clock::time_point deadline;
  State state = State::queued;
  std::string error;
};

namespace detail {
namespace {

using namespace std::chrono_literals;

constexpr const char* kBloque = "l'agent ne lit plus son entrée (délai dépassé)";
constexpr std::size_t kBatch = 512;  // lines per writev, well under IOV_MAX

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
    // Short slices, so that a stop in progress is noticed quickly.
    pollfd p{fd, POLLOUT, 0};
    const auto slice = std::min<Clock::duration>(left, 50ms);
    ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
  }
  return Stop::done;
}

// Called with the lock held and nobody writing: writes one batch of the queue, then settles each
// line of it. A line cut short becomes the backlog (finished by the next batch first, so lines
// never tear); lines not started go back to the queue unless they are past their own deadline.
void write_batch(AgentState& st, std::unique_lock<std::mutex>& lock) {
  st.stdin_writing = true;
  std::vector<WriteTicket*> batch;
  auto deadline = Clock::time_point::max();
  while (!st.stdin_queue.empty() && batch.size() < kBatch) {
    WriteTicket* t = st.stdin_queue.front();
    st.stdin_queue.pop_front();
    t->state = WriteTicket::State::writing;
    deadline = std::min(deadline, t->deadline);
    batch.push_back(t);
  }
  std::string backlog = std::move(st.stdin_backlog);
  st.stdin_backlog.clear();
  const int fd = st.stdin_fd;
  lock.unlock();

  std::vector<iovec> iov;
  iov.reserve(batch.size() + 1);
  if (!backlog.empty()) iov.push_back({backlog.data(), backlog.size()});
  for (WriteTicket* t : batch) iov.push_back({const_cast<char*>(t->line.data()), t->line.size()});
  std::size_t sent = 0;
  int err = 0;
  const Stop why = write_all(st, fd, iov, deadline, sent, err);

  lock.lock();
  std::string error;
  switch (why) {
    case Stop::done: break;
    case Stop::timeout: error = std::string(texte::kEcriture) + kBloque; break;
    case Stop::closing: error = texte::kArrete; break;
    case Stop::error: error = std::string(texte::kEcriture) + std::strerror(err); break;
  }
  std::size_t left = sent;
  if (left < backlog.size()) {
    st.stdin_backlog = backlog.substr(left);
    left = 0;
  } else {
    left -= backlog.size();
  }
  const auto now = Clock::now();
  std::vector<WriteTicket*> again;
  for (WriteTicket* t : batch) {
    if (left >= t->line.size()) {
      left -= t->line.size();
      t->state = WriteTicket::State::written;
    } else if (left > 0) {
      st.stdin_backlog = std::string(t->line.substr(left));
      left = 0;
      t->state = WriteTicket::State::failed;
      t->error = error;
    } else if (why == Stop::timeout && now < t->deadline) {
      t->state = WriteTicket::State::queued;
      again.push_back(t);
    } else {
      t->state = WriteTicket::State::failed;
      t->error = error;
    }
  }
  st.stdin_queue.insert(st.stdin_queue.begin(), again.begin(), again.end());
  st.stdin_writing = false;
  st.stdin_cv.notify_all();
}

}  // namespace

support::Status write_request(AgentState& st, std::string_view line, Clock::time_point deadline) {
  std::unique_lock lock(st.stdin_m);
  if (st.stdin_fd < 0) return support::fail(texte::kArrete);
  WriteTicket t;
  t.line = line;
  t.deadline = deadline;
  st.stdin_queue.push_back(&t);
  const auto withdraw = [&] { st.stdin_queue.erase(std::find(st.stdin_queue.begin(), st.stdin_queue.end(), &t)); };
  for (;;) {
    switch (t.state) {
      case WriteTicket::State::written:
        return {};
      case WriteTicket::State::failed:
        return support::fail(t.error);
      case WriteTicket::State::writing:
        // Settled by the writer in turn, by the earliest deadline of its batch (at most ours).
        st.stdin_cv.wait(lock);
        break;
      case WriteTicket::State::queued:
        if (st.stdin_fd < 0) {
          withdraw();
          return support::fail(texte::kArrete);
        }
        // Free to write: at least one try, whatever the time.
        if (!st.stdin_writing) {
          write_batch(st, lock);
          break;
        }
        if (Clock::now() >= t.deadline) {
          withdraw();
          return support::fail(std::string(texte::kEcriture) + kBloque);
        }
        st.stdin_cv.wait_until(lock, t.deadline);
        break;
    }
  }
}

void close_input(AgentState& st) {
  // A write in progress gives up within one poll slice once it sees this.
  st.stdin_closing.store(true);
  std::unique_lock lock(st.stdin_m);
  st.stdin_cv.wait(lock, [&] { return !st.stdin_writing; });
  if (st.stdin_fd >= 0) ::close(st.stdin_fd);
  st.stdin_fd = -1;
  for (WriteTicket* t : st.stdin_queue) {
    t->state = WriteTicket::State::failed;
    t->error = texte::kArrete;
  }
  st.stdin_queue.clear();
  st.stdin_cv.notify_all();
}

}  // namespace detail
}  // namespace agent
