// The native application menu, built from plain sections; command items come back through the
// menu-event handler with their identifier.
#include "impl.hpp"

namespace webview {
namespace {

void on_command_item(GSimpleAction*, GVariant* target, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  const std::string id = g_variant_get_string(target, nullptr);
  if (impl->menu_handler) impl->menu_handler(*impl->self, id);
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
  for (const Edit& e : kEdits) {
    if (item == e.item && impl->view) webkit_web_view_execute_editing_command(impl->view, e.command);
  }
  if (item == "quit") impl->self->exit(0);
  else if (item == "minimize" || item == "hide") impl->self->window_minimize();
  else if (item == "maximize") impl->self->window_toggle_maximize();
  else if (item == "closeWindow") impl->self->window_close();
  else if (item == "fullscreen" && impl->window) {
    GdkWindow* gdk = gtk_widget_get_window(impl->window);
    if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(GTK_WINDOW(impl->window));
    else gtk_window_fullscreen(GTK_WINDOW(impl->window));
  }
}

}  // namespace

support::Status App::set_app_menu(const std::vector<MenuSection>& sections) {
  Impl& i = *impl_;
  if (i.window == nullptr) return support::fail("fenêtre indisponible");
  for (const MenuSection& s : sections) {
    if (s.label.empty()) return support::fail("section de menu sans libellé");
  }
  if (i.menu_actions == nullptr) {
    i.menu_actions = g_simple_action_group_new();
    const GActionEntry entries[] = {{"command", on_command_item, "s", nullptr, nullptr, {0, 0, 0}},
                                    {"predefined", on_predefined_item, "s", nullptr, nullptr, {0, 0, 0}}};
    g_action_map_add_action_entries(G_ACTION_MAP(i.menu_actions), entries, 2, &i);
    gtk_widget_insert_action_group(i.window, "menu", G_ACTION_GROUP(i.menu_actions));
  }
  GMenu* bar = g_menu_new();
  for (const MenuSection& s : sections) {
    GMenu* menu = g_menu_new();
    GMenu* part = g_menu_new();
    for (const MenuItem& item : s.items) {
      if (item.kind == MenuItem::Kind::Separator) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
        g_object_unref(part);
        part = g_menu_new();
        continue;
      }
      const bool command = item.kind == MenuItem::Kind::Command;
      GMenuItem* mi = g_menu_item_new(item.label.c_str(), nullptr);
      g_menu_item_set_action_and_target_value(mi, command ? "menu.command" : "menu.predefined",
                                              g_variant_new_string(command ? item.id.c_str() : item.predefined.c_str()));
      g_menu_append_item(part, mi);
      g_object_unref(mi);
    }
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(part));
    g_object_unref(part);
    g_menu_append_submenu(bar, s.label.c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
  }
  if (i.menubar) gtk_widget_destroy(i.menubar);
  i.menubar = nullptr;
  if (!sections.empty()) {
    i.menubar = gtk_menu_bar_new_from_model(G_MENU_MODEL(bar));
    gtk_box_pack_start(GTK_BOX(i.box), i.menubar, FALSE, FALSE, 0);
    gtk_widget_show_all(i.menubar);
  }
  g_object_unref(bar);
  return {};
}

}  // namespace webview
