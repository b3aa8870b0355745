// The one window and its web view: creation from the configuration, window events, the window
// operations offered to the shell and to the page, automation in test mode.
#include "impl.hpp"

#include <cstdio>

namespace webview {
namespace {

// The pointer is the Impl that create_window gives as user data when it connects the signals.
App::Impl* impl_of(gpointer data) { return static_cast<App::Impl*>(data); }

// The handler is optional; without one the event is dropped.
void send_window_event(App::Impl& impl, const WindowEvent& ev) {
  if (impl.window_handler) impl.window_handler(*impl.self, ev);
}

// FALSE lets GTK go on with its own handling of the event; the other observing handlers here
// return it for the same reason.
gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  send_window_event(*impl_of(data), {WindowEvent::Kind::Focus, true});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  send_window_event(*impl_of(data), {WindowEvent::Kind::Focus, false});
  return FALSE;
}

// GTK sends this event for moves and resizes alike, so both are compared with the last known
// values and only real changes are reported. A drag from 100,100 to 120,100 at an unchanged
// 800x600 sends Moved alone. The size comes from gtk_window_get_size, the same measure
// window_geometry gives.
gboolean on_configure(GtkWidget* w, GdkEventConfigure* e, gpointer data) {
  App::Impl& impl = *impl_of(data);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(w), &width, &height);
  if (e->x != impl.last_x || e->y != impl.last_y) {
    // Stored before the handler runs, so a configure event it provokes is compared with the new
    // position.
    impl.last_x = e->x, impl.last_y = e->y;
    send_window_event(impl, {WindowEvent::Kind::Moved, false, e->x, e->y, 0, 0});
  }
  if (width != impl.last_width || height != impl.last_height) {
    impl.last_width = width, impl.last_height = height;
    send_window_event(impl, {WindowEvent::Kind::Resized, false, 0, 0, width, height});
  }
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  App::Impl& impl = *impl_of(data);
  send_window_event(impl, {WindowEvent::Kind::CloseRequested});
  // The last window closing is an exit request that the handler may prevent.
  impl.request_exit(0, true, false);
  // TRUE stops GTK's default answer, which would destroy the window at once even if the exit is
  // then prevented.
  return TRUE;
}

// Keeps what a later startDragging needs: button, root position and time of the press. A double
// click also arrives as GDK_2BUTTON_PRESS, in addition to the plain presses, and is skipped.
gboolean on_press(GtkWidget*, GdkEventButton* e, gpointer data) {
  App::Impl& impl = *impl_of(data);
  if (e->type == GDK_BUTTON_PRESS) impl.last_press = {e->button, e->x_root, e->y_root, e->time, true};
  return FALSE;
}

// Once the button is up, window_op refuses startDragging, since a move drag needs a button still
// held.
gboolean on_release(GtkWidget*, GdkEventButton*, gpointer data) {
  impl_of(data)->last_press.valid = false;
  return FALSE;
}

// A web process that crashed (a graphics driver's fault, say) or outgrew its memory leaves the
// window blank: the page is loaded again, unless the last one was lost less than a minute ago, so
// that a page that brings its process down at once is not loaded again and again.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // The program itself asked for this end, so it is no loss to recover from.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  App::Impl& impl = *impl_of(data);
  const gint64 now = g_get_monotonic_time();
  // The clock counts microseconds, and 0 stands for no loss so far. Losses at 100 s and 170 s both
  // reload the page; one at 200 s, 30 s after the previous, does not. The time is updated even
  // when the page is not reloaded.
  const bool again = impl.last_web_process_loss != 0 && now - impl.last_web_process_loss < 60 * G_USEC_PER_SEC;
  impl.last_web_process_loss = now;
  std::fprintf(stderr, "[coque] processus de la page perdu (%s) : %s\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "mémoire dépassée" : "plantage",
               again ? "déjà perdu il y a moins d'une minute, la page n'est pas rechargée" : "page rechargée");
  if (!again) webkit_web_view_reload(view);
}

// The automation session asks for a view to drive and gets the one already made, not a new one.
WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return impl_of(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  App::Impl& impl = *impl_of(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, impl.config.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Reads the leading numbers and stops at the first mismatch: "2.5.1-rc.1" gives 2, 5, 1, and
  // parts that cannot be read stay 0.
  std::sscanf(impl.config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), &impl);
}

// Scales bytes to GDK's range of 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
GdkRGBA to_gdk(Rgba c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

// Expects the colour as an array in the first argument, with three channels and an optional alpha.
// A channel that is not a number counts as 0, a missing or non-numeric alpha as 255, and values
// are clamped: [300, -5, 10] gives 255, 0, 10, 255.
std::optional<Rgba> colour_arg(const nlohmann::json& args) {
  if (args.empty() || !args[0].is_array() || args[0].size() < 3) return std::nullopt;
  auto part = [&](std::size_t k, int fallback) {
    const auto& a = args[0];
    if (k >= a.size() || !a[k].is_number()) return fallback;
    return std::clamp(a[k].get<int>(), 0, 255);
  };
  return Rgba{static_cast<std::uint8_t>(part(0, 0)), static_cast<std::uint8_t>(part(1, 0)),
              static_cast<std::uint8_t>(part(2, 0)), static_cast<std::uint8_t>(part(3, 255))};
}

}  // namespace

// Colours the window and the view alike, so that the area behind the page matches it. Does nothing
// until the window exists.
void App::Impl::set_background(Rgba c) {
  if (!window) return;
  // The longest rule, with three-digit channels, takes 53 characters plus the terminator.
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }", c.r, c.g, c.b, c.a / 255.0);
  // Loading replaces the provider's former rule, so repeated changes do not pile up.
  gtk_css_provider_load_from_data(background_css, css, -1, nullptr);
  if (view) {
    const GdkRGBA rgba = to_gdk(c);
    webkit_web_view_set_background_color(view, &rgba);
  }
}

// Builds from the inside out: the context and its hooks, the view made on them, the window around
// the view, the signals, and last the page load, so that nothing the page does on loading comes
// before its handlers.
void App::Impl::create_window() {
  const WindowConfig& wc = config.window;
  context = webkit_web_context_new();
  install_scheme(*this, context);
  install_downloads(*this, context);
  if (config.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  const std::string own = std::string(kOrigin) + "/";
  if (notifications) {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(own.c_str());
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    // Frees the list cells alone; the origin inside is released by its own unref.
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
  }

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Done before the view exists, as the view receives this manager at construction and keeps it.
  install_bridge(*this, manager);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // The context, the content manager and the automation flag can only be set at construction,
  // hence g_object_new with all of them at once.
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                                      "settings", settings, "is-controlled-by-automation",
                                      config.automation ? TRUE : FALSE, nullptr));
  // The view holds its own references to both, so ours are dropped here.
  g_object_unref(manager);
  g_object_unref(settings);
  install_policies(*this, view);
  install_notifications(*this, view);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(window), wc.decorated ? TRUE : FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), wc.resizable ? TRUE : FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
  GdkGeometry hints{};
  hints.min_width = wc.min_width;
  hints.min_height = wc.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // Skips an icon whose buffer is shorter than its dimensions claim, which GdkPixbuf would read
  // past: 32x32 needs 4096 bytes, in rows of 128.
  if (config.icon && config.icon->width > 0 &&
      config.icon->rgba.size() >= static_cast<std::size_t>(config.icon->width * config.icon->height * 4)) {
    // The pixbuf borrows the pixels without copying them and has no free function, so the bytes in
    // config.icon must stay in place while it is in use.
    GdkPixbuf* pix = gdk_pixbuf_new_from_data(config.icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                              config.icon->width, config.icon->height, config.icon->width * 4,
                                              nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), pix);
    g_object_unref(pix);
  }
  background_css = gtk_css_provider_new();
  // A provider added to a style context applies to that widget alone, not to its children. It is
  // kept in background_css for set_background to reload.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(background_css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  // Packed at the end and expanding, the view takes the space left by anything packed at the start
  // of the box.
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  // Needs the window, the provider and the view, so it comes after all three.
  set_background(wc.background);

  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  // Presses are watched on the view because it covers the window's content and receives the clicks
  // there.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  webkit_web_view_load_uri(view, (own + config.entry).c_str());
  // Shows the box and its content but not the window, which stays hidden until it is shown itself,
  // as window_show does.
  gtk_widget_show_all(box);
}

// Runs one named operation. Queries return their value, commands and failures return null. ok and
// error are written on failure only, so the caller must set ok to true beforehand. It calls GTK
// directly and so belongs on the main thread.
nlohmann::json App::Impl::window_op(const std::string& op, const nlohmann::json& op_args, bool& ok, std::string& error) {
  using nlohmann::json;
  auto* w = GTK_WINDOW(window);
  if (window == nullptr) {
    ok = false;
    error = "fenêtre indisponible";
    return nullptr;
  }
  // A missing or non-numeric argument becomes -1, which the setSize check refuses: [800] alone
  // gives 800 and -1, an invalid size.
  auto num = [&](std::size_t k) { return k < op_args.size() && op_args[k].is_number() ? op_args[k].get<int>() : -1; };
  GdkWindow* gdk = gtk_widget_get_window(window);
  // An unrealized window has no GdkWindow yet; its state then reads as neither maximized,
  // minimized nor fullscreen.
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  if (op == "minimize") {
    gtk_window_iconify(w);
  } else if (op == "toggleMaximize") {
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
  } else if (op == "close") {
    self->window_close();
  } else if (op == "startDragging") {
    // The window manager takes over the drag from the recorded press, so there must be one whose
    // button is still down.
    if (!last_press.valid) {
      ok = false;
      error = "aucun bouton enfoncé";
      return nullptr;
    }
    gtk_window_begin_move_drag(w, static_cast<gint>(last_press.button), static_cast<gint>(last_press.x_root),
                               static_cast<gint>(last_press.y_root), last_press.time);
  } else if (op == "setSize") {
    if (num(0) <= 0 || num(1) <= 0) {
      ok = false;
      error = "taille invalide";
      return nullptr;
    }
    gtk_window_resize(w, num(0), num(1));
  } else if (op == "setPosition") {
    // Checks the types directly instead of using num(), whose -1 for a bad argument is also a
    // valid coordinate, for example on a monitor left of the main one.
    if (op_args.size() < 2 || !op_args[0].is_number() || !op_args[1].is_number()) {
      ok = false;
      error = "position invalide";
      return nullptr;
    }
    gtk_window_move(w, op_args[0].get<int>(), op_args[1].get<int>());
  } else if (op == "setBackgroundColor" || op == "webview.setBackgroundColor") {
    auto c = colour_arg(op_args);
    if (!c) {
      ok = false;
      error = "couleur invalide";
      return nullptr;
    }
    // The plain name colours both window and view; the "webview." one leaves the window's own
    // colour as it is.
    if (op == "setBackgroundColor") {
      set_background(*c);
    } else if (view) {
      const GdkRGBA rgba = to_gdk(*c);
      webkit_web_view_set_background_color(view, &rgba);
    }
  } else if (op == "setBadgeCount") {
    // Docks and panels of this desktop read the count from the launcher-entry signal; none for
    // no number or 0.
    const bool shown = !op_args.empty() && op_args[0].is_number() && op_args[0].get<double>() >= 1;
    // The fraction is cut off: 3.7 shows 3, while 0.5 is below 1 and hides the badge with a count
    // of 0.
    const gint64 count = shown ? static_cast<gint64>(op_args[0].get<double>()) : 0;
    // Without a session bus nothing is sent and the operation still counts as done.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      const std::string uri = "application://" + config.identifier + ".desktop";
      std::string path = "/" + config.identifier;
      // D-Bus object paths allow neither dots nor hyphens: "com.example.my-app" becomes
      // "/com/example/my/app".
      for (char& c : path) c = (c == '.' || c == '-') ? '/' : c;
      GVariantBuilder props;
      g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(count));
      g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(shown ? TRUE : FALSE));
      // With no destination the signal is broadcast. g_variant_new consumes the builder and the
      // emission takes the floating result, so neither is freed here.
      g_dbus_connection_emit_signal(bus, nullptr, path.c_str(), "com.canonical.Unity.LauncherEntry", "Update",
                                    g_variant_new("(sa{sv})", uri.c_str(), &props), nullptr);
      g_object_unref(bus);
    }
  } else if (op == "setOverlayIcon") {
    // No overlay icon on this desktop.
  } else if (op == "innerSize" || op == "outerSize") {
    // The optional holds a value here, as the window was checked above. Inner and outer sizes get
    // the same answer, and so do the two positions.
    auto g = self->window_geometry();
    return json{{"width", g->width}, {"height", g->height}};
  } else if (op == "innerPosition" || op == "outerPosition") {
    auto g = self->window_geometry();
    return json{{"x", g->x}, {"y", g->y}};
  } else if (op == "scaleFactor") {
    return gtk_widget_get_scale_factor(window);
  } else if (op == "isMaximized") {
    return (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  } else if (op == "isMinimized") {
    return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  } else if (op == "isFullscreen") {
    return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  } else if (op == "isVisible") {
    return gtk_widget_get_visible(window) != FALSE;
  } else if (op == "isFocused") {
    return gtk_window_is_active(w) != FALSE;
  } else {
    ok = false;
    error = "opération de fenêtre inconnue : " + op;
  }
  return nullptr;
}

namespace {
// Runs fn on the main thread, where GTK must be used. The window is checked when the posted task
// runs, not when it is posted, as it may not exist at that point. fn is copied into the task, but
// app is held by reference and must outlive it.
template <class F>
void on_window(App& app, F fn) {
  app.post_to_main([&app, fn] {
    App::Impl& i = app.impl();
    if (i.window) fn(i, GTK_WINDOW(i.window));
  });
}
}  // namespace

void App::window_show() { on_window(*this, [](Impl&, GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); }); }
void App::window_unminimize() { on_window(*this, [](Impl&, GtkWindow* w) { gtk_window_deiconify(w); }); }
// Presenting also restores a minimized window and raises it, beyond asking for the focus.
void App::window_focus() { on_window(*this, [](Impl&, GtkWindow* w) { gtk_window_present(w); }); }
void App::window_minimize() { on_window(*this, [](Impl&, GtkWindow* w) { gtk_window_iconify(w); }); }
void App::window_toggle_maximize() {
  // The state is read inside the task, so two toggles in a row undo each other instead of both
  // acting on the same old state.
  on_window(*this, [](Impl&, GtkWindow* w) {
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
  });
}
// Takes the same steps as on_delete, so a close from code can be prevented just like one from the
// title bar.
void App::window_close() {
  on_window(*this, [](Impl& i, GtkWindow*) {
    send_window_event(i, {WindowEvent::Kind::CloseRequested});
    i.request_exit(0, true, false);
  });
}
void App::window_set_size(int width, int height) {
  on_window(*this, [width, height](Impl&, GtkWindow* w) {
    // A size that is not positive is ignored silently here, where window_op reports an error.
    if (width > 0 && height > 0) gtk_window_resize(w, width, height);
  });
}
void App::window_set_position(int x, int y) {
  on_window(*this, [x, y](Impl&, GtkWindow* w) { gtk_window_move(w, x, y); });
}
void App::window_set_background(Rgba colour) {
  on_window(*this, [colour](Impl& i, GtkWindow*) { i.set_background(colour); });
}

// Reads GTK directly instead of posting, because it must return a value, so it has to be called on
// the main thread. Gives nullopt while there is no window.
std::optional<WindowGeometry> App::window_geometry() const {
  const Impl& i = *impl_;
  if (i.window == nullptr) return std::nullopt;
  auto* w = GTK_WINDOW(i.window);
  WindowGeometry g;
  gtk_window_get_position(w, &g.x, &g.y);
  gtk_window_get_size(w, &g.width, &g.height);
  GdkWindow* gdk = gtk_widget_get_window(i.window);
  // Before the window is realized the three state flags below are false, while position and size
  // are still filled in.
  const GdkWindowState s = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  g.maximized = (s & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  g.minimized = (s & GDK_WINDOW_STATE_ICONIFIED) != 0;
  g.fullscreen = (s & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  g.visible = gtk_widget_get_visible(i.window) != FALSE;
  g.focused = gtk_window_is_active(w) != FALSE;
  g.scale_factor = gtk_widget_get_scale_factor(i.window);
  return g;
}

}  // namespace webview
