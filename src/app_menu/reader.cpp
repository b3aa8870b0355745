// The page's description of the menu, read from the argument "sections".
#include "app_menu/app_menu.hpp"

#include "support/json_type.hpp"

#include <string_view>

namespace app_menu {
namespace {

using nlohmann::json;

std::string at(const std::string& where, std::string_view message) {
  return where + ": " + std::string(message);
}

// Points into obj, so the result is valid only while obj lives unchanged. A key whose value is
// null counts as present, and the caller's type check then rejects it.
support::Result<const json*> field(const json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) return support::fail(at(where, std::string("missing field `") + key + "`"));
  return &*it;
}

// A missing key is reported at the record, a wrong type at the key itself: for "label" in
// "[0].items[2]" the prefixes are "[0].items[2]: " and "[0].items[2].label: ".
support::Result<std::string> text(const json& obj, const char* key, const std::string& where) {
  auto f = field(obj, key, where);
  if (!f) return support::fail(f.take_error());
  if (!(*f)->is_string())
    return support::fail(at(where + "." + key, support::json_type_message("string", **f)));
  return (*f)->get<std::string>();
}

// A missing key and an explicit null both give an empty optional; any other value that is not a
// string is an error, not treated as absent.
support::Result<std::optional<std::string>> optional_text(const json& obj, const char* key,
                                                          const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string())
    return support::fail(at(where + "." + key, support::json_type_message("string", *it)));
  return std::optional<std::string>{it->get<std::string>()};
}

// The kind is read first because it decides which fields are required. Reading stops at the first
// problem, so one message comes back even when several fields are wrong.
support::Result<Entry> read_entry(const json& v, const std::string& where) {
  if (!v.is_object()) return support::fail(at(where, support::json_type_message("object", v)));
  auto kind = text(v, "kind", where);
  if (!kind) return support::fail(kind.take_error());
  if (*kind == "command") {
    auto id = text(v, "id", where);
    if (!id) return support::fail(id.take_error());
    auto label = text(v, "label", where);
    if (!label) return support::fail(label.take_error());
    auto accel = optional_text(v, "accelerator", where);
    if (!accel) return support::fail(accel.take_error());
    return Entry{CommandEntry{std::move(*id), std::move(*label), std::move(*accel)}};
  }
  if (*kind == "predefined") {
    auto item = text(v, "item", where);
    if (!item) return support::fail(item.take_error());
    auto label = text(v, "label", where);
    if (!label) return support::fail(label.take_error());
    return Entry{PredefinedEntry{std::move(*item), std::move(*label)}};
  }
  if (*kind == "separator") return Entry{SeparatorEntry{}};
  // Kinds match exactly, so "Command" ends up here too.
  return support::fail(at(where, "unknown variant `" + *kind +
                                     "`, expected one of `command`, `predefined`, `separator`"));
}

// Checks role, label and items in that order, which decides the message when several are wrong. An
// empty items array is accepted.
support::Result<Section> read_section(const json& v, const std::string& where) {
  if (!v.is_object()) return support::fail(at(where, support::json_type_message("object", v)));
  Section s;
  auto role = optional_text(v, "role", where);
  if (!role) return support::fail(role.take_error());
  s.role = std::move(*role);
  auto label = text(v, "label", where);
  if (!label) return support::fail(label.take_error());
  s.label = std::move(*label);
  auto items = field(v, "items", where);
  if (!items) return support::fail(items.take_error());
  if (!(*items)->is_array())
    return support::fail(at(where + ".items", support::json_type_message("array", **items)));
  // One bad entry rejects the section. The limits are not applied while reading, so a malformed
  // entry after the 64th still fails although build would have dropped it.
  for (std::size_t i = 0; i < (*items)->size(); ++i) {
    auto e = read_entry((**items)[i], where + ".items[" + std::to_string(i) + "]");
    if (!e) return support::fail(e.take_error());
    s.items.push_back(std::move(*e));
  }
  return s;
}

}  // namespace

// Returns either every section or an error, never a partial list. A value that is not an array is
// reported without a position, as there is no path yet; an empty array gives an empty list.
support::Result<std::vector<Section>> read_sections(const json& value) {
  if (!value.is_array()) return support::fail(support::json_type_message("array", value));
  std::vector<Section> out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Built in steps: GCC 12 at -O3 reports a false -Wrestrict on "[" + std::string&&.
    std::string where = "[";
    where += std::to_string(i);
    where += ']';
    // The position starts the path that the nested readers extend, from "[1]" to
    // "[1].items[0].id".
    auto s = read_section(value[i], where);
    if (!s) return support::fail(s.take_error());
    out.push_back(std::move(*s));
  }
  return out;
}

}  // namespace app_menu
