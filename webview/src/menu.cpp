// The native application menu, built from plain sections; command items come back through the
// menu-event handler with their identifier, also when reached by their accelerator.
#include "impl.hpp"

#include <algorithm>
#include <cctype>

namespace webview {
namespace {

// Builds a GTK menu bar from plain sections, reads it back as JSON, and turns accelerator text
// into GDK keys and modifiers. set_app_menu gives its items one of two actions, "menu.command" or
// "menu.predefined", and the action's string target tells the items apart. A command reaches
// menu_handler through activate_command, whether it was clicked or its key was pressed. Predefined
// items are carried out here, on the web view, the window or the App. The menu bar, action group
// and accelerator group live in App::Impl, and each new menu replaces the bar and the accelerators
// but keeps the actions.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The key of an accelerator as a GDK keyval, 0 when it names none.
guint keyval_of(std::string_view key) {
  const std::string k = upper(key);
  if (k.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(k[0]);
    // Letters are looked up in lower case because GDK has separate keyvals for "a" and "A"; "S"
    // and "s" both give the keyval of "s".
    if (std::isalnum(c)) return gdk_unicode_to_keyval(std::tolower(c));
    static constexpr std::string_view kSigns = "`\\[]{},./;'=-+*";
    if (kSigns.find(static_cast<char>(c)) != std::string_view::npos) return gdk_unicode_to_keyval(c);
    return 0;
  }
  // A lone "F" was already handled above as a letter. "F5" gives GDK_KEY_F1 + 4, since the
  // function keyvals are consecutive; "F0" and "F25" name no key.
  if (k.size() >= 2 && k[0] == 'F' && std::all_of(k.begin() + 1, k.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::atoi(k.c_str() + 1);
    return n >= 1 && n <= 24 ? GDK_KEY_F1 + static_cast<guint>(n - 1) : 0;
  }
  // Names must be listed in upper case, as they are compared with the upper-cased key. Some signs
  // have a name as well, so "Ctrl+Plus" and "Ctrl++" give the same key.
  struct Named {
    const char* name;
    guint key;
  } static constexpr kNamed[] = {
      {"ENTER", GDK_KEY_Return},       {"RETURN", GDK_KEY_Return},       {"SPACE", GDK_KEY_space},
      {"TAB", GDK_KEY_Tab},            {"BACKSPACE", GDK_KEY_BackSpace}, {"DELETE", GDK_KEY_Delete},
      {"DEL", GDK_KEY_Delete},         {"ESCAPE", GDK_KEY_Escape},       {"ESC", GDK_KEY_Escape},
      {"INSERT", GDK_KEY_Insert},      {"HOME", GDK_KEY_Home},           {"END", GDK_KEY_End},
      {"PAGEUP", GDK_KEY_Page_Up},     {"PAGEDOWN", GDK_KEY_Page_Down},  {"UP", GDK_KEY_Up},
      {"DOWN", GDK_KEY_Down},          {"LEFT", GDK_KEY_Left},           {"RIGHT", GDK_KEY_Right},
      {"ARROWUP", GDK_KEY_Up},         {"ARROWDOWN", GDK_KEY_Down},      {"ARROWLEFT", GDK_KEY_Left},
      {"ARROWRIGHT", GDK_KEY_Right},   {"PLUS", GDK_KEY_plus},           {"MINUS", GDK_KEY_minus},
      {"EQUAL", GDK_KEY_equal},        {"COMMA", GDK_KEY_comma},         {"PERIOD", GDK_KEY_period},
      {"SLASH", GDK_KEY_slash},        {"BACKSLASH", GDK_KEY_backslash}, {"SEMICOLON", GDK_KEY_semicolon},
      {"QUOTE", GDK_KEY_apostrophe},   {"BACKQUOTE", GDK_KEY_grave},     {"BRACKETLEFT", GDK_KEY_bracketleft},
      {"BRACKETRIGHT", GDK_KEY_bracketright},
  };
  for (const Named& n : kNamed)
    if (k == n.name) return n.key;
  return 0;
}

// Splits text such as "Ctrl+Shift+S" into a keyval and a modifier mask. The outputs count only
// when it returns true: after an unknown modifier or key, mods may already hold the modifiers read
// so far.
bool parse_accelerator(std::string_view text, guint& key, GdkModifierType& mods) {
  key = 0;
  mods = GdkModifierType(0);
  // The key is what follows the last "+", or "+" itself in "Ctrl++".
  std::string_view key_text = text, mod_text;
  // "Ctrl++" leaves "Ctrl" as the modifier text. A lone "+" matches neither branch and stays whole
  // as the key.
  if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
    key_text = "+";
    mod_text = text.substr(0, text.size() - 2);
  } else if (text != "+") {
    const std::size_t last = text.rfind('+');
    // Without a "+" the whole text is the key, so "F5" has no modifiers.
    if (last != std::string_view::npos) {
      key_text = text.substr(last + 1);
      mod_text = text.substr(0, last);
    }
  }
  std::vector<std::string_view> parts;
  // Empty parts are kept on purpose: "Ctrl++S" has the modifier text "Ctrl+", which splits into
  // "Ctrl" and "", and the empty part is refused below as an unknown modifier.
  for (std::size_t start = 0; !mod_text.empty();) {
    const std::size_t plus = mod_text.find('+', start);
    parts.push_back(mod_text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  for (std::string_view part : parts) {
    const std::string m = upper(part);
    // The either-or spellings mean Control here, while a plain "Cmd" means the Super key. The
    // masks are combined with OR, so a repeated modifier changes nothing.
    if (m == "CMDORCTRL" || m == "COMMANDORCONTROL" || m == "COMMANDORCTRL" || m == "CMDORCONTROL" || m == "CTRL" ||
        m == "CONTROL")
      mods = GdkModifierType(mods | GDK_CONTROL_MASK);
    else if (m == "CMD" || m == "COMMAND" || m == "SUPER" || m == "META")
      mods = GdkModifierType(mods | GDK_SUPER_MASK);
    else if (m == "ALT" || m == "OPTION")
      mods = GdkModifierType(mods | GDK_MOD1_MASK);
    else if (m == "ALTGR")
      mods = GdkModifierType(mods | GDK_MOD5_MASK);
    else if (m == "SHIFT")
      mods = GdkModifierType(mods | GDK_SHIFT_MASK);
    else
      return false;
  }
  key = keyval_of(key_text);
  return key != 0;
}

// The shared end of both routes, menu action and accelerator; without a handler the choice is
// dropped.
void activate_command(App::Impl& impl, const std::string& id) {
  if (impl.menu_handler) impl.menu_handler(*impl.self, id);
}

// The target is a string because the action is declared with parameter type "s" in set_app_menu.
void on_command_item(GSimpleAction*, GVariant* target, gpointer data) {
  activate_command(*static_cast<App::Impl*>(data), g_variant_get_string(target, nullptr));
}

void show_about(App::Impl& impl) {
  // Nothing set: no name, version, authors, comments, notice, licence, site, credits or icon.
  GtkWidget* about = gtk_about_dialog_new();
  // An empty name is set explicitly because GTK otherwise falls back to the application's name.
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), "");
  gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), nullptr);
  if (impl.window) gtk_window_set_transient_for(GTK_WINDOW(about), GTK_WINDOW(impl.window));
  // The dialog is not waited for. Closing its window also emits "response", so either way of
  // dismissing it destroys it.
  g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(about);
}

void on_predefined_item(GSimpleAction*, GVariant* target, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  const std::string item = g_variant_get_string(target, nullptr);
  struct Edit {
    const char* item;
    const char* command;
  } static constexpr kEdits[] = {{"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
                                 {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"undo", WEBKIT_EDITING_COMMAND_UNDO},
                                 {"redo", WEBKIT_EDITING_COMMAND_REDO},   {"selectAll", WEBKIT_EDITING_COMMAND_SELECT_ALL}};
  // Editing commands go through the web view so that they act on the page's own focus and
  // selection. No edit name recurs in the chain below, so falling through to it does nothing more.
  for (const Edit& e : kEdits) {
    if (item == e.item && impl->view) webkit_web_view_execute_editing_command(impl->view, e.command);
  }
  if (item == "quit") impl->self->exit(0);
  else if (item == "minimize") impl->self->window_minimize();
  else if (item == "maximize") impl->self->window_toggle_maximize();
  else if (item == "closeWindow") impl->self->window_close();
  else if (item == "about") show_about(*impl);
  else if (item == "fullscreen" && impl->window) {
    // The state is read from GDK at each use, not remembered, so the item still toggles correctly
    // after the window manager has changed it. Before the window is realized there is no
    // GdkWindow, and the item asks for fullscreen.
    GdkWindow* gdk = gtk_widget_get_window(impl->window);
    if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(GTK_WINDOW(impl->window));
    else gtk_window_fullscreen(GTK_WINDOW(impl->window));
  }
}

// set_app_menu silently leaves out a predefined item that is not listed here. The names are those
// on_predefined_item acts on, so a new one must be added in both places.
bool shown_on_this_desktop(const std::string& predefined) {
  static constexpr std::string_view kShown[] = {"cut",      "copy",       "paste",       "selectAll", "undo", "redo",
                                                "minimize", "maximize",   "fullscreen",  "closeWindow", "quit", "about"};
  return std::find(std::begin(kShown), std::end(kShown), predefined) != std::end(kShown);
}

// Labels are shown as given: an underscore is not a mnemonic.
std::string literal_label(const std::string& label) {
  // "a_b" becomes "a__b", which GTK draws with a single underscore; label_of in menu_bar reverses
  // this.
  std::string out;
  for (char c : label) {
    out.push_back(c);
    if (c == '_') out.push_back('_');
  }
  return out;
}

// Owned by the accelerator's closure, which deletes it when it is finalized. It holds its own copy
// of the identifier because the caller's sections need not outlive set_app_menu.
struct AccelTarget {
  App::Impl* impl;
  std::string id;
};

// Returning TRUE marks the key press as handled.
gboolean on_accelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  auto* t = static_cast<AccelTarget*>(data);
  activate_command(*t->impl, t->id);
  return TRUE;
}

}  // namespace

// Gives GTK's own notation for an accelerator, or nothing when parse_accelerator refuses the text.
// menu_bar names keys with the same GTK function, so the two results can be compared.
std::optional<std::string> gtk_accelerator(std::string_view text) {
  guint key;
  GdkModifierType mods;
  if (!parse_accelerator(text, key, mods)) return std::nullopt;
  gchar* name = gtk_accelerator_name(key, mods);
  std::string out = name ? name : "";
  g_free(name);
  if (out.empty()) return std::nullopt;
  return out;
}

// Builds the new menu completely before touching the installed one. It fails before the window
// exists, since actions and accelerators are attached to it. An empty list removes the bar and
// leaves an accelerator group with no keys.
support::Status App::set_app_menu(const std::vector<MenuSection>& sections) {
  Impl& i = *impl_;
  if (i.window == nullptr) return support::fail("fenêtre indisponible");
  // The two actions are registered once and serve every later menu, as only the target strings
  // differ. They hold a pointer to the Impl, which must therefore outlive them.
  if (i.menu_actions == nullptr) {
    i.menu_actions = g_simple_action_group_new();
    const GActionEntry entries[] = {{"command", on_command_item, "s", nullptr, nullptr, {0, 0, 0}},
                                    {"predefined", on_predefined_item, "s", nullptr, nullptr, {0, 0, 0}}};
    g_action_map_add_action_entries(G_ACTION_MAP(i.menu_actions), entries, 2, &i);
    gtk_widget_insert_action_group(i.window, "menu", G_ACTION_GROUP(i.menu_actions));
  }
  GtkAccelGroup* accels = gtk_accel_group_new();
  GMenu* bar = g_menu_new();
  for (const MenuSection& s : sections) {
    GMenu* menu = g_menu_new();
    // Collects items up to the next separator. Items A, separator, B become two unlabelled
    // sections, and GTK draws the line between them.
    GMenu* part = g_menu_new();
    for (const MenuItem& item : s.items) {
      if (item.kind == MenuItem::Kind::Separator) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
        // The menu keeps its own reference to the section, so only ours is dropped here.
        g_object_unref(part);
        part = g_menu_new();
        continue;
      }
      const bool command = item.kind == MenuItem::Kind::Command;
      if (!command && !shown_on_this_desktop(item.predefined)) continue;
      GMenuItem* mi = g_menu_item_new(literal_label(item.label).c_str(), nullptr);
      // The new variant is floating and the item takes it over, so it is not released here.
      g_menu_item_set_action_and_target_value(mi, command ? "menu.command" : "menu.predefined",
                                              g_variant_new_string(command ? item.id.c_str() : item.predefined.c_str()));
      guint key;
      GdkModifierType mods;
      // Text that does not parse costs the item its key, not its place in the menu.
      if (command && item.accelerator && parse_accelerator(*item.accelerator, key, mods)) {
        gchar* name = gtk_accelerator_name(key, mods);
        // This attribute makes GTK show the key beside the label; the key press itself is served
        // by the closure connected below.
        g_menu_item_set_attribute(mi, "accel", "s", name);
        g_free(name);
        // The closure starts out floating and the accelerator group takes it over, and with it the
        // AccelTarget.
        GClosure* closure = g_cclosure_new(G_CALLBACK(on_accelerator), new AccelTarget{&i, item.id},
                                           [](gpointer data, GClosure*) { delete static_cast<AccelTarget*>(data); });
        gtk_accel_group_connect(accels, key, mods, GTK_ACCEL_VISIBLE, closure);
      }
      g_menu_append_item(part, mi);
      g_object_unref(mi);
    }
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
    g_object_unref(part);
    g_menu_append_submenu(bar, literal_label(s.label).c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
  }
  // The previous menu and its accelerators are released only now that the new ones exist.
  if (i.menubar) gtk_widget_destroy(i.menubar);
  // Cleared because an empty list creates no new bar, and menu_bar tests this pointer.
  i.menubar = nullptr;
  // Left on the window, the old group would go on firing commands of the replaced menu.
  if (i.menu_accels) {
    gtk_window_remove_accel_group(GTK_WINDOW(i.window), i.menu_accels);
    g_object_unref(i.menu_accels);
  }
  // Takes over the reference from gtk_accel_group_new, which the next call releases.
  i.menu_accels = accels;
  gtk_window_add_accel_group(GTK_WINDOW(i.window), accels);
  if (!sections.empty()) {
    i.menubar = gtk_menu_bar_new_from_model(G_MENU_MODEL(bar));
    gtk_box_pack_start(GTK_BOX(i.box), i.menubar, FALSE, FALSE, 0);
    gtk_widget_show_all(i.menubar);
  }
  g_object_unref(bar);
  return {};
}

// Describes the installed widgets, not the sections once passed in; without a bar the result is an
// empty array.
nlohmann::json App::menu_bar() const {
  nlohmann::json out = nlohmann::json::array();
  const Impl& i = *impl_;
  if (i.menubar == nullptr) return out;
  // The text shown: the label less the doubling of underscores that keeps them from being
  // mnemonics.
  const auto label_of = [](GtkWidget* item) {
    const gchar* l = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    std::string text;
    for (const gchar* c = l ? l : ""; *c != '\0'; ++c) {
      if (*c == '_' && c[1] == '_') ++c;
      text.push_back(*c);
    }
    return text;
  };
  GList* tops = gtk_container_get_children(GTK_CONTAINER(i.menubar));
  for (GList* t = tops; t != nullptr; t = t->next) {
    GtkWidget* top = GTK_WIDGET(t->data);
    nlohmann::json section{{"label", label_of(top)}, {"items", nlohmann::json::array()}};
    if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top))) {
      GList* items = gtk_container_get_children(GTK_CONTAINER(sub));
      for (GList* it = items; it != nullptr; it = it->next) {
        GtkWidget* w = GTK_WIDGET(it->data);
        // Hidden entries are skipped so that the result matches what the user can see.
        if (!gtk_widget_get_visible(w)) continue;
        if (GTK_IS_SEPARATOR_MENU_ITEM(w)) {
          section["items"].push_back({{"separator", true}});
          continue;
        }
        nlohmann::json entry{{"label", label_of(w)}};
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
        if (child && GTK_IS_ACCEL_LABEL(child)) {
          guint key = 0;
          GdkModifierType mods = GdkModifierType(0);
          gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &key, &mods);
          // A zero key means that no accelerator is shown, and the field is then left out.
          if (key != 0) {
            gchar* name = gtk_accelerator_name(key, mods);
            entry["accelerator"] = name;
            g_free(name);
          }
        }
        section["items"].push_back(std::move(entry));
      }
      // Frees only the list; the widgets still belong to the menu.
      g_list_free(items);
    }
    out.push_back(std::move(section));
  }
  g_list_free(tops);
  return out;
}

}  // namespace webview
