#pragma once
// The shell's diagnostic log: "agent.log" in the application log directory, plus at most one older
// generation "agent.1.log" beside it. Every line written here is time-stamped and redacted first.
//
// The log directory is resolved by the caller (the framework's per-user resolver): on Linux it is
// "$XDG_DATA_HOME/eu.quillane.desktop/logs" or "$HOME/.local/share/eu.quillane.desktop/logs".
//
// Nothing in this module reports a failure to the caller: a log that cannot be written or read is
// simply absent. All functions may be called from any thread; `redact_line`, `log_line` and
// `iso_utc` are pure. Several writers append to the same file without a lock between them.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace diagnostic_log {

// Rotation threshold of the pump: the log is rotated once it holds this many bytes or more.
inline constexpr std::uintmax_t kRotateAt = 2'097'153;
// Read-back window, per file and in total.
inline constexpr std::size_t kReadBack = 524'288;

// The log directory joined with "agent.log"; none without a directory.
std::optional<std::filesystem::path> log_path(const std::optional<std::filesystem::path>& log_dir);

// Creates the missing parent directories (mode 777 before umask) and opens `path` for appending,
// creating it (mode 666 before umask), close-on-exec. Returns the descriptor, or -1 on failure.
// The caller closes it.
int open_log(const std::filesystem::path& path);

// UTC to the whole second, "2026-12-16T03:33:02Z"; a time before 1970 gives 1970-01-01T00:00:00Z.
std::string iso_utc(std::chrono::system_clock::time_point t);

// Masks the authority of non-loopback web addresses, their query and fragment, and e-mail
// addresses ("<hôte>", "<…>", "<adresse>"). Bytes that are not valid UTF-8 pass through as they are.
std::string redact_line(std::string_view text);

// `iso_utc(t)`, one space and `redact_line(text)`, without a line feed.
std::string log_line(std::chrono::system_clock::time_point t, std::string_view text);

// Appends one stamped, redacted line to the log. Without a path, or on any failure, nothing.
void append(const std::optional<std::filesystem::path>& path, std::string_view text);

// Copies the agent's standard error (`fd`, which the pump owns and closes) line by line, unchanged,
// to `echo_fd` (the shell's standard error), and stamped and redacted to the log, rotating the log
// to "agent.1.log" once it has reached `kRotateAt` bytes. Lines that are not valid UTF-8 are logged
// with U+FFFD in place of each bad sequence. `pump` starts a detached thread and returns at once;
// `pump_blocking` does the same work on the calling thread until the end of the stream.
void pump(int fd, std::optional<std::filesystem::path> path, int echo_fd = 2);
void pump_blocking(int fd, const std::optional<std::filesystem::path>& path, int echo_fd = 2);

// Body of the page command `read_diagnostic_log`: the redacted last 512 KiB of "agent.1.log"
// followed by "agent.log", starting at a whole line. Never fails: empty text when nothing is there.
std::string read_diagnostic_log(const std::optional<std::filesystem::path>& path);

}  // namespace diagnostic_log
