/*
 * Runs posted work on two Asio contexts, each served by its own threads, so a task that blocks in
 * a system call occupies only the second set. Work enters by a post or by a timer's completion,
 * and either way passes through one guard that catches what it throws. Shutdown stops both
 * contexts and joins the threads, and the destructor takes the same path.
 */
#include "runtime/runtime.hpp"

#include <asio/post.hpp>

#include <cstdio>
#include <exception>

namespace runtime {

Runtime::Runtime(unsigned workers, unsigned blocking) {
  if (workers == 0) workers = 2;
  if (blocking == 0) blocking = 1;
  // Without a work guard, run() would return as soon as its context had nothing queued, ending the
  // thread before the first task.
  io_guard_.emplace(asio::make_work_guard(io_));
  blocking_guard_.emplace(asio::make_work_guard(blocking_));
  threads_.reserve(workers + blocking);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { io_.run(); });
  for (unsigned i = 0; i < blocking; ++i) threads_.emplace_back([this] { blocking_.run(); });
}

Runtime::~Runtime() { shutdown(); }

void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[coque] tâche interrompue : %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "[coque] tâche interrompue\n");
  }
}

void Runtime::spawn(std::function<void()> task) {
  asio::post(io_, [t = std::move(task)] { run_guarded(t); });
}

void Runtime::spawn_blocking(std::function<void()> task) {
  asio::post(blocking_, [t = std::move(task)] { run_guarded(t); });
}

Runtime::Timer Runtime::after(std::chrono::steady_clock::duration delay, std::function<void()> task) {
  Timer handle;
  handle.timer_ = std::make_shared<asio::steady_timer>(io_, delay);
  // The handler holds the timer through `keep`, so the wait goes on when the caller drops the
  // handle; a cancelled wait completes with an error code and skips the task.
  handle.timer_->async_wait([keep = handle.timer_, t = std::move(task)](const std::error_code& ec) {
    if (!ec) run_guarded(t);
  });
  return handle;
}

void Runtime::Timer::cancel() {
  if (timer_) asio::post(timer_->get_executor(), [t = timer_] { t->cancel(); });
}

void Runtime::shutdown() {
  std::call_once(stopped_, [this] {
    io_guard_.reset();
    blocking_guard_.reset();
    // stop() makes run() return without draining the queue: a task in progress completes, those
    // still queued do not start.
    io_.stop();
    blocking_.stop();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  });
}

}  // namespace runtime
