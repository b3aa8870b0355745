#pragma once
// The native application menu as the page describes it: the argument "sections" of set_app_menu
// read into plain records, cut to the menu's limits and handed to the desktop's menu facility.
#include "support/result.hpp"
#include "webview/menu.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app_menu {

inline constexpr std::size_t kMaxSections = 12;
inline constexpr std::size_t kMaxEntries = 64;   // per section, skipped names included
inline constexpr std::size_t kMaxChars = 200;    // Unicode scalar values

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
  std::optional<std::string> role;  // accepted, not used on this desktop
  std::string label;
  std::vector<Entry> items;
};

// Keys a record does not know are ignored; a missing required key, a value of the wrong type, a
// missing "kind" or an unknown one makes the whole argument unreadable. The sections, or the
// reader's message (e.g. "[0].items[2]: missing field `label`"). Pure; any thread.
support::Result<std::vector<Section>> read_sections(const nlohmann::json& value);

// The first kMaxChars characters of `text` (valid UTF-8), never splitting one.
std::string clip(std::string_view text);

// The 16 predefined item names, matched exactly.
bool is_predefined(std::string_view item);

// The menu the facility is asked to build: the first 12 sections, the first 64 entries of each,
// predefined entries with other names skipped, texts clipped. Pure; any thread.
std::vector<webview::MenuSection> build(const std::vector<Section>& sections);

// Builds and installs the menu in place of the current one; the facility's error text when it
// cannot, the installed menu then left as it was. Main thread.
using Install = std::function<support::Status(const std::vector<webview::MenuSection>&)>;
support::Status set_app_menu(const Install& install, const std::vector<Section>& sections);

}  // namespace app_menu
