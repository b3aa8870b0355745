/*
 * Runs a callable on a new thread with a chosen stack size and blocks until it has finished; false
 * means the work never ran.
 */
#include "main/start_thread.hpp"

#include <pthread.h>

namespace shell {
namespace {

void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

bool run_on_start_thread(const std::function<void()>& work, std::size_t stack) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  // The thread works on the caller's own callable, not on a copy; the join below keeps that
  // pointer valid.
  bool created = pthread_attr_setstacksize(&attr, stack) == 0 &&
                 pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return false;
  pthread_setname_np(thread, "contexte");
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace shell
