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

// Shows the save dialog with `suggested_name` as its only setting and waits until it closes:
// the chosen path, or nothing when it was cancelled. Blocking.
using AskPath = std::function<std::optional<std::filesystem::path>(const std::string& suggested_name)>;

// "%" followed by two hexadecimal digits becomes that byte; everything else is copied; the bytes
// are then read as UTF-8, invalid sequences replaced by U+FFFD. Never fails.
std::string percent_decode(std::string_view text);

// From the header "x-filename" (name matched without case): visible ASCII and tabs only, else
// "piece-jointe"; percent-decoded; the part after the last "/" or "\" (possibly empty).
std::string suggested_name(const std::map<std::string, std::string>& headers);

// The page command: true once the body is written to the chosen place, false when the dialog was
// cancelled (nothing written). Fails with "contenu attendu en octets bruts" for a request
// without raw bytes (no dialog), and with "écriture impossible : " and the system's text when the
// file cannot be created or written. Blocking; a worker thread, never the main thread.
support::Result<bool> save_file_as(const AskPath& ask, const std::optional<std::vector<std::uint8_t>>& body,
                                   const std::map<std::string, std::string>& headers);

}  // namespace save_file
