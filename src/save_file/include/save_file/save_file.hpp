#pragma once
// Saving a file that the page hands over (an attachment): the user picks the place in the
// desktop's save dialog and the bytes are written there, unread and unchanged. No state, no log.
#include "support/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace save_file {

// Shows the save dialog with `suggested_name` as its only setting; `done` gets the chosen path,
// or nothing when it was cancelled, once the dialog closes. Any thread.
using AskPath = std::function<void(const std::string& suggested_name,
                                   std::function<void(std::optional<std::filesystem::path>)> done)>;
// Runs blocking work (the write) on a thread that may block.
using RunBlocking = std::function<void(std::function<void()>)>;
using Answer = std::function<void(support::Result<bool>)>;

// "%" followed by two hexadecimal digits becomes that byte; everything else is copied; the bytes
// are then read as UTF-8, invalid sequences replaced by U+FFFD. Never fails.
std::string percent_decode(std::string_view text);

// From the header "x-filename" (name matched without case): visible ASCII and tabs only, else
// "piece-jointe"; percent-decoded; the part after the last "/" or "\" (possibly empty).
std::string suggested_name(const std::map<std::string, std::string>& headers);

// Creates or truncates `path` (default permissions) and writes `bytes`: true, or "écriture
// impossible : " and the system's text. Blocking.
support::Result<bool> write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The page command: answers true once the body is written to the chosen place, false when the
// dialog was cancelled (nothing written); fails with "contenu attendu en octets bruts" for a
// request without raw bytes (no dialog), or with write_file's text. No thread is held while the
// dialog is open: the write runs through `run_blocking`. Any thread; `answer` is called once.
void save_file_as(const AskPath& ask, const RunBlocking& run_blocking, std::optional<std::vector<std::uint8_t>> body,
                  const std::map<std::string, std::string>& headers, Answer answer);

}  // namespace save_file
