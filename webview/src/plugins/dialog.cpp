// File dialogs: the native save dialog, asked from any thread, answered on the main thread.
#include "impl.hpp"
#include "webview/plugins.hpp"

namespace webview {
namespace {

struct Ask {
  std::function<void(std::optional<std::filesystem::path>)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* ask = static_cast<Ask*>(data);
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  ask->done(std::move(chosen));
  delete ask;
  g_object_unref(dialog);
}

}  // namespace

void add_dialog(App& app) {
  app.add_plugin("dialog", [](App& a) -> support::Status {
    a.impl().dialogs = true;
    return {};
  });
}

void ask_save_path(App& app, std::string suggested_name,
                   std::function<void(std::optional<std::filesystem::path>)> done) {
  app.post_to_main([&app, name = std::move(suggested_name), done = std::move(done)]() mutable {
    App::Impl& i = app.impl();
    if (!i.dialogs || i.window == nullptr) {
      done(std::nullopt);
      return;
    }
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Enregistrer sous", GTK_WINDOW(i.window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Ask{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

}  // namespace webview
