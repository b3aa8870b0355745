#pragma once
// The JSON reader's message for a value of the wrong type, shared by the argument readers.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace support {

// e.g. "type must be boolean, but is string".
inline std::string json_type_message(std::string_view expected, const nlohmann::json& got) {
  std::string s = "type must be ";
  s.append(expected).append(", but is ").append(got.type_name());
  return s;
}

}  // namespace support
