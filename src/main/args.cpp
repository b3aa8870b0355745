/*
 * Reads typed arguments out of a Request and words the errors for those that are missing or of the
 * wrong type. The readers rest on lookup, which finds a value by key; required adds the error for
 * a missing key, and optional_text lets a missing or null one pass. The typed readers then check
 * the JSON type and return a copy, except optional_string_in_place, which gives access to the
 * stored text.
 */
#include "main/args.hpp"

#include "support/json_type.hpp"

namespace shell::args {

// Command "open" and key "path" give "command open missing required key path".
std::string missing_key(std::string_view command, std::string_view key) {
  std::string s = "command ";
  s.append(command).append(" missing required key ").append(key);
  return s;
}

std::string bytes_payload(std::string_view command, std::string_view key) {
  std::string s = "command ";
  s.append(command).append(" expected a value for key ").append(key).append(
      " but the IPC call used a bytes payload");
  return s;
}

std::string invalid(std::string_view command, std::string_view key, std::string_view message) {
  std::string s = "invalid args `";
  s.append(key).append("` for command `").append(command).append("`: ").append(message);
  return s;
}

std::string type_message(std::string_view expected, const nlohmann::json& got) {
  return support::json_type_message(expected, got);
}

namespace {

// The value under `key`, or null when it is missing; errors for a bytes payload.
support::Result<const nlohmann::json*> lookup(const Request& req, std::string_view key) {
  // Comes first: a request with a bytes body is refused whatever key is asked for, even if args
  // holds it.
  if (req.body) return support::fail(bytes_payload(req.command, key));
  // Arguments that are not an object hold no keys, so the key counts as missing and the caller
  // decides whether that is an error.
  if (!req.args.is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = req.args.find(key);
  if (it == req.args.end()) return static_cast<const nlohmann::json*>(nullptr);
  // Points into req.args, so it is valid only while the request lives and that entry is left in
  // place.
  return &*it;
}

support::Result<const nlohmann::json*> required(const Request& req, std::string_view key) {
  auto found = lookup(req, key);
  if (!found) return found;
  // The null pointer means that there is no such key. A JSON null stored under the key passes
  // here, so value returns it while string, boolean and array refuse it by type.
  if (*found == nullptr) return support::fail(missing_key(req.command, key));
  return found;
}

}  // namespace

support::Result<nlohmann::json> value(const Request& req, std::string_view key) {
  auto found = required(req, key);
  if (!found) return support::fail(found.take_error());
  return **found;
}

support::Result<std::string> string(const Request& req, std::string_view key) {
  auto found = required(req, key);
  if (!found) return support::fail(found.take_error());
  const nlohmann::json& v = **found;
  if (!v.is_string()) return support::fail(invalid(req.command, key, type_message("string", v)));
  return v.get<std::string>();
}

support::Result<bool> boolean(const Request& req, std::string_view key) {
  auto found = required(req, key);
  if (!found) return support::fail(found.take_error());
  const nlohmann::json& v = **found;
  if (!v.is_boolean()) return support::fail(invalid(req.command, key, type_message("boolean", v)));
  return v.get<bool>();
}

support::Result<nlohmann::json> array(const Request& req, std::string_view key) {
  auto found = required(req, key);
  if (!found) return support::fail(found.take_error());
  const nlohmann::json& v = **found;
  if (!v.is_array()) return support::fail(invalid(req.command, key, type_message("array", v)));
  return v;
}

namespace {

// A string value, or null when the key is missing or null.
support::Result<const nlohmann::json*> optional_text(const Request& req, std::string_view key) {
  auto found = lookup(req, key);
  if (!found) return found;
  const nlohmann::json* v = *found;
  // A missing key and a JSON null are treated alike here, unlike in required.
  if (v == nullptr || v->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  if (!v->is_string()) return support::fail(invalid(req.command, key, type_message("string", *v)));
  return v;
}

}  // namespace

support::Result<std::optional<std::string>> optional_string(const Request& req,
                                                            std::string_view key) {
  auto found = optional_text(req, key);
  if (!found) return support::fail(found.take_error());
  if (*found == nullptr) return std::optional<std::string>{};
  return std::optional<std::string>{(*found)->get<std::string>()};
}

support::Result<std::string*> optional_string_in_place(Request& req, std::string_view key) {
  auto found = optional_text(req, key);
  if (!found) return support::fail(found.take_error());
  if (*found == nullptr) return static_cast<std::string*>(nullptr);
  // Looks the key up again to get a non-const reference. optional_text has shown that the key
  // exists and holds a string, so neither step can fail. Changes made through the pointer alter
  // the request itself.
  return &req.args.find(key)->get_ref<std::string&>();
}

}  // namespace shell::args
