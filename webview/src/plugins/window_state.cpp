// Window state: size, position, maximized, visible and fullscreen kept in one JSON file of the
// data directory, restored when the window is created and saved when they change and at exit.
#include "impl.hpp"
#include "webview/plugins.hpp"

#include <fstream>
#include <memory>

namespace webview {
namespace {

// Keeps a window's geometry and state in a JSON object, under the window's label. One Saved is
// shared by the creation hook, which restores and then connects the signals, and the exit hook,
// which saves a last time. The signals and the timer hold only a raw pointer to it, so those hooks
// are what keep it alive.
struct Saved {
  App* app;
  std::filesystem::path file;
  std::string label;
  // The last size and position while neither maximized nor fullscreen.
  int x = 0, y = 0, width = 0, height = 0;
  // While false, save_now leaves size and position out instead of writing zeros.
  bool have_normal = false;
  guint timer = 0;
};

nlohmann::json read_all(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return nlohmann::json::object();
  // The false argument turns exceptions off: bad JSON gives a discarded value, which is not an
  // object and so reads as an empty file.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

void save_now(Saved& s) {
  auto g = s.app->window_geometry();
  if (!g) return;
  // A window of 800 by 600 that is then maximized is still saved as 800 by 600, with "maximized"
  // true, so it has a size to return to.
  if (!g->maximized && !g->fullscreen) {
    s.x = g->x, s.y = g->y, s.width = g->width, s.height = g->height;
    s.have_normal = true;
  }
  // The file is read again and only this label's entry is replaced, so entries of other labels
  // survive.
  nlohmann::json all = read_all(s.file);
  nlohmann::json entry = {{"maximized", g->maximized}, {"visible", g->visible}, {"fullscreen", g->fullscreen}};
  if (s.have_normal) {
    entry["x"] = s.x;
    entry["y"] = s.y;
    entry["width"] = s.width;
    entry["height"] = s.height;
  }
  all[s.label] = entry;
  std::error_code ec;
  std::filesystem::create_directories(s.file.parent_path(), ec);
  const auto tmp = s.file.string() + ".tmp";
  {
    // The enclosing block closes the stream, and so flushes it, before the rename puts the new
    // file in place.
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return;
    out << all.dump(2);
    if (!out) return;
  }
  std::filesystem::rename(tmp, s.file, ec);
}

gboolean save_later_cb(gpointer data) {
  auto* s = static_cast<Saved*>(data);
  // Cleared first, so that a later change can start a new timer.
  s->timer = 0;
  save_now(*s);
  return G_SOURCE_REMOVE;
}

gboolean on_change(GtkWidget*, GdkEvent*, gpointer data) {
  auto* s = static_cast<Saved*>(data);
  if (auto g = s->app->window_geometry(); g && !g->maximized && !g->fullscreen) {
    s->x = g->x, s->y = g->y, s->width = g->width, s->height = g->height;
    s->have_normal = true;
  }
  // A running timer is not restarted: changes at 0, 100 and 300 ms lead to one write at about 400
  // ms.
  if (s->timer == 0) s->timer = g_timeout_add(400, save_later_cb, s);
  return FALSE;
}

void restore(Saved& s, App::Impl& i) {
  const nlohmann::json all = read_all(s.file);
  if (!all.contains(s.label) || !all[s.label].is_object()) return;
  const nlohmann::json& e = all[s.label];
  auto* w = GTK_WINDOW(i.window);
  auto num = [&](const char* k) { return e.contains(k) && e[k].is_number_integer() ? e[k].get<int>() : -1; };
  auto flag = [&](const char* k, bool fallback) { return e.contains(k) && e[k].is_boolean() ? e[k].get<bool>() : fallback; };
  if (num("width") > 0 && num("height") > 0) {
    gtk_window_set_default_size(w, num("width"), num("height"));
    s.width = num("width"), s.height = num("height");
  }
  // Tested without num, whose -1 for "missing" is also a valid coordinate.
  if (e.contains("x") && e["x"].is_number_integer() && e.contains("y") && e["y"].is_number_integer()) {
    gtk_window_move(w, e["x"].get<int>(), e["y"].get<int>());
    s.x = e["x"].get<int>(), s.y = e["y"].get<int>();
  }
  s.have_normal = s.width > 0;
  if (flag("maximized", false)) gtk_window_maximize(w);
  if (flag("fullscreen", false)) gtk_window_fullscreen(w);
  if (!flag("visible", true)) i.start_hidden = true;
}

}  // namespace

void add_window_state(App& app, std::string file_name) {
  app.add_plugin("window-state", [file_name = std::move(file_name)](App& a) -> support::Status {
    auto dir = a.data_dir();
    if (!dir) return {};  // nowhere to keep it: the window opens with its defaults
    auto saved = std::make_shared<Saved>();
    saved->app = &a;
    saved->file = *dir / file_name;
    saved->label = a.config().window.label;
    App::Impl& i = a.impl();
    i.on_window_created.push_back([saved](App& app2) {
      App::Impl& impl = app2.impl();
      restore(*saved, impl);
      g_signal_connect(impl.window, "configure-event", G_CALLBACK(on_change), saved.get());
      g_signal_connect(impl.window, "window-state-event", G_CALLBACK(on_change), saved.get());
    });
    i.on_exit.push_back([saved](App&) {
      // The timer must not fire after this hook, and the final save covers what it would have
      // written.
      if (saved->timer) {
        g_source_remove(saved->timer);
        saved->timer = 0;
      }
      save_now(*saved);
    });
    return {};
  });
}

}  // namespace webview
