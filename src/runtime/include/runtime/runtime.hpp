#pragma once
// The shell's asynchronous run time, on standalone Asio.
//
// - Worker threads run asynchronous commands, timers and the updater's tasks (`spawn`, `io`).
// - The blocking pool runs work that may sit in a system call for long (card reading, hashing,
//   reading the engine's catalogue) so that it never starves the workers (`spawn_blocking`).
// - `after` runs a function on a worker once a delay has passed; the returned handle cancels it.
// - `OneShot` is a reply slot filled exactly once, by whoever comes first (a reply, a time-out,
//   the end of a peer); its waiter is either a callback or a timed blocking wait.
//
// All functions are safe to call from any thread. Work handed in must not throw: an exception
// escaping a task is caught, written to standard error and dropped.
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace runtime {

// Runs `task` the way the run time runs every task: an exception escaping it is written to
// standard error and dropped. For code that runs several tasks of its own in a row.
void run_guarded(const std::function<void()>& task);

class Runtime {
 public:
  // `workers` 0 means the default of two: the workers' tasks are short (replies, timers, updater
  // steps) and every idle worker adds wake-ups; with 64 agent calls in flight two workers carry
  // about half again as many calls per second as one per processor. The blocking pool has
  // `blocking` threads.
  explicit Runtime(unsigned workers = 0, unsigned blocking = 8);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);

  // A cancellable delayed task on a worker thread. Destroying the handle does not cancel.
  class Timer {
   public:
    void cancel();
   private:
    friend class Runtime;
    std::shared_ptr<asio::steady_timer> timer_;
  };
  Timer after(std::chrono::steady_clock::duration delay, std::function<void()> task);

  asio::io_context& io() { return io_; }

  // Stops accepting work, lets the threads finish what they run and joins them. Idempotent.
  void shutdown();

 private:
  asio::io_context io_;
  asio::io_context blocking_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> io_guard_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> blocking_guard_;
  std::vector<std::thread> threads_;
  std::once_flag stopped_;
};

// A value delivered once. `fulfil` returns false when the slot was already filled, so that racing
// producers (reply against time-out) need no other coordination.
template <class T>
class OneShot {
 public:
  using Callback = std::function<void(T)>;

  static std::shared_ptr<OneShot> make() { return std::make_shared<OneShot>(); }

  bool fulfil(T value) {
    Callback cb;
    {
      std::lock_guard lock(m_);
      if (done_) return false;
      done_ = true;
      if (callback_) {
        cb = std::move(callback_);
      } else {
        value_.emplace(std::move(value));
      }
    }
    if (cb) {
      cb(std::move(value));
    } else {
      cv_.notify_all();
    }
    return true;
  }

  // Delivers the value to `cb` (at once, on this thread, when it is already there).
  void on_ready(Callback cb) {
    std::optional<T> ready;
    {
      std::lock_guard lock(m_);
      if (value_) {
        ready.swap(value_);
      } else {
        callback_ = std::move(cb);
        return;
      }
    }
    cb(std::move(*ready));
  }

  // Waits up to `limit`; empty when nothing came in time (the slot stays open).
  std::optional<T> wait_for(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, limit, [&] { return value_.has_value(); })) return std::nullopt;
    std::optional<T> out;
    out.swap(value_);
    return out;
  }

  bool filled() const {
    std::lock_guard lock(m_);
    return done_;
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::optional<T> value_;
  Callback callback_;
};

}  // namespace runtime
