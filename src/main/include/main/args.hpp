#pragma once
// Reading a command's arguments from an invocation, before any work is done. Every failure is one
// of the dispatcher's own argument texts, which name the command and the key:
//   "command <cmd> missing required key <key>"
//   "command <cmd> expected a value for key <key> but the IPC call used a bytes payload"
//   "invalid args `<key>` for command `<cmd>`: <decoder message>"
// Pure functions; any thread.
#include "main/request.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace shell::args {

// The raw JSON value of a required key.
support::Result<nlohmann::json> value(const Request& req, std::string_view key);
// A required key of a given JSON type.
support::Result<std::string> string(const Request& req, std::string_view key);
support::Result<bool> boolean(const Request& req, std::string_view key);
support::Result<nlohmann::json> array(const Request& req, std::string_view key);
// An optional text: a missing key and null both read as absent.
support::Result<std::optional<std::string>> optional_string(const Request& req,
                                                            std::string_view key);
// The same text left where it lies in the request, for a secret that the caller copies once and
// wipes there: its address, or null when absent.
support::Result<std::string*> optional_string_in_place(Request& req, std::string_view key);

// The texts themselves, for decoders of structured arguments.
std::string missing_key(std::string_view command, std::string_view key);
std::string bytes_payload(std::string_view command, std::string_view key);
std::string invalid(std::string_view command, std::string_view key, std::string_view message);

// The decoder's message for a value of the wrong JSON type, e.g. "type must be boolean, but is
// string".
std::string type_message(std::string_view expected, const nlohmann::json& got);

}  // namespace shell::args
