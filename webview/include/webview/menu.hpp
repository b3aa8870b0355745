#pragma once
// The application menu as plain data; built natively by App::set_app_menu.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webview {

struct MenuItem {
  enum class Kind { Command, Predefined, Separator };
  Kind kind = Kind::Command;
  std::string id;                          // Command: reported by the menu-event handler
  std::string label;                       // shown as given (no mnemonic)
  std::optional<std::string> accelerator;  // Command: e.g. "CmdOrCtrl+Shift+N"
  // Predefined: "cut", "copy", "paste", "selectAll", "undo", "redo", "minimize", "maximize",
  // "fullscreen", "closeWindow", "quit", "about" (an about box without details). "hide",
  // "hideOthers", "showAll" and "services" have no meaning on this desktop and give no item.
  std::string predefined;
};

struct MenuSection {
  std::string label;
  std::vector<MenuItem> items;
};

// The toolkit's accelerator (e.g. "<Primary><Shift>n") for a text in the "CmdOrCtrl+Shift+N"
// style: modifiers (CmdOrCtrl, CommandOrControl, Ctrl, Control, Cmd, Command, Super, Meta, Alt,
// Option, AltGr, Shift; any case), then one key (a letter, a digit, F1 to F24, a named key such as
// Enter, Space, Tab, Escape, Delete, Backspace, Up, PageDown, Home, or a punctuation sign). None
// for anything else, e.g. no key or two keys. Any thread.
std::optional<std::string> gtk_accelerator(std::string_view text);

}  // namespace webview
