// The baseline: the least a WebKitGTK program does to show the same built page from disk.
// Usage: bench_startup_minimal <page.html> [ready selector]
#include "report.hpp"
#include "webkit_probe.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

gboolean peak_and_quit(gpointer) {
  bench_startup::peak();
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void on_paint(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  bench_startup::first_paint();
  g_timeout_add(1000, peak_and_quit, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <page.html> [ready selector]\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  bench_startup::install_first_paint(manager, argc > 2 ? argv[2] : "", on_paint);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  // The page's module scripts load from disk only with this, as they do from the shell's scheme.
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
