/*
 * Runs the Python probe and turns its output into checked theme colours. Data moves one way:
 * fonds_couleurs gets the text, lire parses it into raw strings, couleurs checks and renames them,
 * and to_json writes the result for a caller. A failure in any of the first three steps ends the
 * chain with nullopt.
 */
#include "fonds/fonds.hpp"

#include "child_process/child_process.hpp"
#include "diagnostic_log/utf8.hpp"
#include "support/text.hpp"

#include <set>

namespace fonds {
namespace {

using nlohmann::json;

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A text value under `key`: absent is none; null is none when `optional`; any other type fails.
bool text_of(const json& obj, const char* key, bool optional, std::optional<std::string>& out) {
  auto it = obj.find(key);
  // Absent and null share one rule: for "bg" both fail, for "error" both succeed and leave `out`
  // empty.
  if (it == obj.end() || it->is_null()) return optional;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

bool est_hexa(std::string_view text) {
  // The length counts bytes and is tested first, so text[0] and the loop stay in bounds.
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i)
    if (!hex_digit(text[i])) return false;
  return true;
}

std::optional<Lecture> lire(std::string_view output) {
  const std::string_view trimmed = support::trim_white_space(output);
  // A key given twice in the object itself fails the reading; nlohmann would keep the last one.
  bool duplicate = false;
  std::set<std::string> seen;
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    // Keys of the outer object come at depth 1, so a name repeated inside a nested value is not
    // counted.
    if (event == json::parse_event_t::key && depth == 1 && !seen.insert(parsed.get<std::string>()).second)
      duplicate = true;
    return true;
  };
  // The last argument turns exceptions off: malformed text, or anything after the object, gives a
  // discarded value.
  const json value = json::parse(trimmed.begin(), trimmed.end(), watch, false);
  if (value.is_discarded() || !value.is_object() || duplicate) return std::nullopt;
  Lecture l;
  const std::pair<const char*, std::string*> required[] = {
      {"bg", &l.bg}, {"base", &l.base}, {"fg", &l.fg}, {"selection", &l.selection},
      {"selection_fg", &l.selection_fg}, {"border", &l.border}, {"scheme", &l.scheme}};
  for (const auto& [key, field] : required) {
    std::optional<std::string> v;
    // With `false`, success means `v` was filled, which the dereference below relies on.
    if (!text_of(value, key, false, v)) return std::nullopt;
    *field = std::move(*v);
  }
  const std::pair<const char*, std::optional<std::string>*> optional[] = {
      {"error", &l.error}, {"warning", &l.warning}, {"success", &l.success}};
  for (const auto& [key, field] : optional)
    if (!text_of(value, key, true, *field)) return std::nullopt;
  return l;
}

std::optional<FondsCouleurs> couleurs(const Lecture& l) {
  for (const std::string* c : {&l.bg, &l.base, &l.fg, &l.selection, &l.selection_fg, &l.border})
    if (!est_hexa(*c)) return std::nullopt;
  if (l.scheme != "light" && l.scheme != "dark") return std::nullopt;
  const auto keep = [](const std::optional<std::string>& c) {
    return c && est_hexa(*c) ? c : std::nullopt;
  };
  // Filled by position: the order must follow the fields of FondsCouleurs. Most are plain strings,
  // so swapping two would still compile.
  return FondsCouleurs{l.bg,     l.base,  l.fg, l.selection, l.selection_fg, l.border, l.scheme, keep(l.error),
                       keep(l.warning), keep(l.success)};
}

json to_json(const FondsCouleurs& c) {
  json out = {{"bg", c.bg},     {"surface", c.surface}, {"text", c.text},     {"selection", c.selection},
              {"selection_contrast", c.selection_contrast}, {"border", c.border}, {"scheme", c.scheme}};
  if (c.danger) out["danger"] = *c.danger;
  if (c.warning) out["warning"] = *c.warning;
  if (c.success) out["success"] = *c.success;
  return out;
}

std::optional<FondsCouleurs> fonds_couleurs() {
  const auto output = child_process::run_desktop("python3", {"-c", std::string(sonde())});
  // An empty output passes the UTF-8 check and fails in lire.
  if (!output || !diagnostic_log::valid_utf8(*output)) return std::nullopt;
  const auto lecture = lire(*output);
  if (!lecture) return std::nullopt;
  return couleurs(*lecture);
}

}  // namespace fonds
