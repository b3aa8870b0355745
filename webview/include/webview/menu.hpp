#pragma once
// The application menu as plain data; built natively by App::set_app_menu.
#include <optional>
#include <string>
#include <vector>

namespace webview {

struct MenuItem {
  enum class Kind { Command, Predefined, Separator };
  Kind kind = Kind::Command;
  std::string id;                          // Command: reported by the menu-event handler
  std::string label;
  std::optional<std::string> accelerator;  // e.g. "CmdOrCtrl+N"
  std::string predefined;                  // Predefined: "copy", "paste", "quit", …
};

struct MenuSection {
  std::string label;
  std::vector<MenuItem> items;
};

}  // namespace webview
