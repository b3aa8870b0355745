#pragma once
// UTF-8 checks shared by the log and the agent bridge. Pure; any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace diagnostic_log {

// True when `s` is well-formed UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool valid_utf8(std::string_view s);

// `s` with every ill-formed sequence replaced by U+FFFD (one per maximal invalid subpart).
std::string lossy_utf8(std::string_view s);

// Length of the well-formed UTF-8 sequence that starts at `s[i]`, or 0 when there is none there.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

}  // namespace diagnostic_log
