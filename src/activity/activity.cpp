#include "activity/activity.hpp"

#include "diagnostic_log/diagnostic_log.hpp"

namespace activity {

AppActivity::AppActivity(Clock::time_point start) : unfocused_since_(start) {}

void AppActivity::focus_changed(bool focused) {
  const auto now = Clock::now();
  // Only a real loss of focus moves the instant: a second loss in a row keeps the first one.
  if (!focused && focused_.load()) {
    std::lock_guard lock(m_);
    unfocused_since_ = now;
  }
  focused_.exchange(focused);
}

AppActivity::Clock::duration AppActivity::idle() const {
  if (focused_.load()) return Clock::duration::zero();
  std::lock_guard lock(m_);
  return Clock::now() - unfocused_since_;
}

void AppActivity::set_composing(bool composing) { composing_.store(composing); }
bool AppActivity::composing() const { return composing_.load(); }
bool AppActivity::focused() const { return focused_.load(); }

void keep_page_timers_running(const std::optional<std::filesystem::path>& log_path) {
  diagnostic_log::append(log_path, kPageTimerNote);
}

}  // namespace activity
