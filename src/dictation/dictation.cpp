/*
 * Runs a speech engine as a child process and relays its output to the page. dictation_start stops
 * the previous engine, spawns a new one and splits its descriptors: a detached reader thread owns
 * the output, while the shared state keeps the pid and the input under a mutex. stop takes that
 * record out, asks the engine to finish and leaves the kill to a detached reaper. The reader ends
 * on its own, at end of output, a read error or a line that is not UTF-8.
 */
#include "dictation/dictation.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "child_process/child_process.hpp"
#include "process.hpp"

namespace dictation {

namespace {

constexpr std::chrono::seconds REAP_AFTER{5};
const std::string END_LINE = "{\"etat\":\"fin\"}";

// The tag becomes the engine's only argument, so refusing a leading '-' keeps it from being taken
// for an option such as --verifier.
bool valid_tag(const std::string& tag) {
  if (tag.empty() || tag.size() > 12 || tag.front() == '-') return false;
  for (char c : tag) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && c != '-') return false;
  }
  return true;
}

// Relays each output line of one engine, then the end line. Owns `fd`.
void dictation_reader(int fd, EventSink emit) {
  // Holds the bytes after the last line feed, since a read may end in the middle of a line or of a
  // character.
  std::string pending;
  char buf[4096];
  bool good = true;
  auto send_line = [&](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Checked per whole line, because nlohmann::json throws when it serialises a string that is
    // not UTF-8.
    if (!valid_utf8(line)) return false;
    emit(EVENT, nlohmann::json(line));
    return true;
  };
  while (good) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A last line without a line feed still counts as a line.
      if (n == 0 && !pending.empty()) send_line(pending);
      break;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      if (!send_line(pending.substr(start, nl - start))) {
        good = false;
        break;
      }
    }
    // Drops only the lines already sent: after "a\nb", "b" waits for the next read.
    pending.erase(0, start);
  }
  close(fd);
  // Sent however the loop ended, so the page sees the end even after a read error.
  emit(EVENT, nlohmann::json(END_LINE));
}

void kill_and_reap(pid_t pid) {
  kill(pid, SIGKILL);
  // Retries only when a signal interrupts the wait; any other error ends the loop.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// SIGKILL is sent even if the engine has already exited. Until it is reaped here it remains a
// zombie, so its pid cannot pass to another process.
void engine_reaper(pid_t pid) {
  std::this_thread::sleep_for(REAP_AFTER);
  kill_and_reap(pid);
}

}  // namespace

std::string trim_ascii(const std::string& text) {
  const char* ws = " \t\n\f\r";
  const auto first = text.find_first_not_of(ws);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + n is the index of the last continuation byte, so a truncated sequence fails before any
    // read past the end.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates show only in the decoded value: ED A0 80 decodes to 0xD800 and
    // is refused.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

std::optional<std::filesystem::path> engine_path(const App& app) {
  if (!app.resolve_resource) return std::nullopt;
  return app.resolve_resource(ENGINE_RESOURCE);
}

std::optional<Completed> run_to_end(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // Waited for without a time limit; only a run that ends with status 0 has an output to read.
  auto output = child_process::run(program.string(), args);
  if (!output) return std::nullopt;
  return Completed{true, std::move(*output)};
}

bool ready(const std::filesystem::path& engine) {
  const auto run = run_to_end(engine, {"--verifier"});
  return run && run->exited_zero && trim_ascii(run->output) == "{\"etat\":\"pret\"}";
}

void dictation_available(const App& app, runtime::Runtime& rt, std::function<void(nlohmann::json)> reply) {
  const auto path = engine_path(app);
  if (!path) {
    reply(false);
    return;
  }
  // Only the path and the reply move into the task, so it does not depend on app staying alive.
  rt.spawn_blocking([path = *path, reply = std::move(reply)] {
    bool ok = false;
    // An exception counts as not ready, so the page still gets its answer.
    try {
      ok = ready(path);
    } catch (...) {
      ok = false;
    }
    reply(ok);
  });
}

void stop(Dictation& state) {
  std::lock_guard lock(state.mutex_);
  if (!state.running_engine_) return;
  const auto engine = *state.running_engine_;
  // Cleared before the descriptor is closed, so a second stop finds nothing and cannot close it
  // twice.
  state.running_engine_.reset();
  static const char stop_line[] = "stop\n";
  // Five bytes: the terminating NUL is not sent. The result is ignored because the engine may
  // already have ended.
  detail::write_all(engine.input, stop_line, 5);
  close(engine.input);
  try {
    std::thread(engine_reaper, engine.pid).detach();
  } catch (...) {
    kill_and_reap(engine.pid);  // no thread for the grace period: end it now rather than leak it
  }
}

support::Status dictation_start(const App& app, Dictation& state, const std::string& language) {
  // Comes before the tag check, so a refused language still ends the running dictation. stop
  // releases the mutex on return, which lets this function lock it later.
  stop(state);
  if (!valid_tag(language)) return support::fail("langue");
  const auto path = engine_path(app);
  struct stat st;
  if (!path || ::stat(path->c_str(), &st) != 0) return support::fail("indisponible");
  auto child = detail::spawn(*path, {language}, true);
  if (!child) return support::fail("indisponible");
  try {
    // std::thread copies app.emit, so the detached reader has its own sink.
    std::thread(dictation_reader, child->output, app.emit).detach();
  } catch (...) {
    // Without a reader nobody would see the engine's lines: close its output and say it ended.
    close(child->output);
    // The engine is still recorded below, so a later stop reaps it.
    app.emit(EVENT, nlohmann::json(END_LINE));
  }
  std::lock_guard lock(state.mutex_);
  if (state.running_engine_) {
    // Cannot happen on the main thread (start and stop never overlap); never lose an engine.
    const auto old = *state.running_engine_;
    close(old.input);
    std::thread(engine_reaper, old.pid).detach();
  }
  // The output descriptor is not recorded: the reader closes it.
  state.running_engine_ = Dictation::RunningEngine{child->pid, child->input};
  return {};
}

}  // namespace dictation
