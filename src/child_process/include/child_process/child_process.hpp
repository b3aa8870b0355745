#pragma once
// Runs a program to its end and hands back what it printed: the one way in which the shell runs
// desktop programs (xdg-mime, gsettings, python3) and the dictation engine's short runs.
//
// The program is started from an argument vector, never through a shell, and is found through
// PATH unless its name holds a "/". It inherits the shell's environment (plus `extra_env`), reads
// an empty standard input, writes its standard error to the null device and runs in a process
// group of its own. Blocking; any thread.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace child_process {

// The bound on a desktop program's run: a desktop service that never answers must not hold the
// main thread for good.
inline constexpr std::chrono::milliseconds kDesktopLimit{10000};

struct Options {
  // Set on top of the inherited environment (a name given here replaces the inherited value).
  std::vector<std::pair<std::string, std::string>> extra_env;
  // None: wait for the end, however long. Otherwise a program still running after it is killed
  // with its whole process group, and the run counts as failed.
  std::optional<std::chrono::milliseconds> limit;
};

// The program's standard output when it exits with status 0; nothing when it cannot be started,
// is killed, ends with another status, or outlives the limit.
std::optional<std::string> run(const std::string& program, const std::vector<std::string>& args,
                               const Options& options = {});

// A desktop program's run: `run` with kDesktopLimit.
std::optional<std::string> run_desktop(const std::string& program, const std::vector<std::string>& args,
                                       std::vector<std::pair<std::string, std::string>> extra_env = {});

}  // namespace child_process
