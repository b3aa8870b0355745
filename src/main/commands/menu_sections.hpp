#pragma once
// The application menu as the page describes it, read from the argument "sections" of
// set_app_menu. Keys a record does not know are ignored; a missing required key, a value of the
// wrong type, a missing "kind" or an unknown one makes the whole argument unreadable.
#include "support/result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell::menu {

struct CommandEntry {
  std::string id;
  std::string label;
  std::optional<std::string> accelerator;
};
struct PredefinedEntry {
  std::string item;
  std::string label;
};
struct SeparatorEntry {};
using Entry = std::variant<CommandEntry, PredefinedEntry, SeparatorEntry>;

struct Section {
  std::optional<std::string> role;
  std::string label;
  std::vector<Entry> items;
};

// The sections, or the reader's message (e.g. "[0].items[2]: missing field `label`").
support::Result<std::vector<Section>> read_sections(const nlohmann::json& value);

}  // namespace shell::menu
