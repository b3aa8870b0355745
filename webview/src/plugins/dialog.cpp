// File dialogs: the native save dialog, asked from any thread, answered on the main thread.
#include "impl.hpp"
#include "webview/plugins.hpp"

#include <algorithm>

namespace webview {
namespace {

// Asks for a save path without blocking the caller: ask_save_path posts to the main thread, shows
// a native dialog and later passes the answer to a callback. Each open dialog has one
// heap-allocated Ask, listed in open_dialogs until it is answered. A response takes it off the
// list, calls back and frees it, while the exit hook answers those still listed with no path.
struct Ask {
  App::Impl* impl;
  std::function<void(std::optional<std::filesystem::path>)> done;
};

void forget(Ask* ask) {
  auto& open = ask->impl->open_dialogs;
  open.erase(std::remove(open.begin(), open.end(), static_cast<void*>(ask)), open.end());
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* ask = static_cast<Ask*>(data);
  // Done before the callback runs, so that an exit begun there cannot answer the same ask twice.
  forget(ask);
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
    // A dialog still open when the application ends is answered as cancelled, so that no one
    // waits for it for ever.
    a.impl().on_exit.push_back([](App& self) {
      auto open = std::move(self.impl().open_dialogs);
      self.impl().open_dialogs.clear();
      for (void* p : open) {
        auto* ask = static_cast<Ask*>(p);
        ask->done(std::nullopt);
        // The dialog's signal still points to this Ask, so it is not deleted; the empty callback
        // keeps a late response from answering again.
        ask->done = [](std::optional<std::filesystem::path>) {};
      }
    });
    return {};
  });
}

void ask_save_path(App& app, std::string suggested_name,
                   std::function<void(std::optional<std::filesystem::path>)> done) {
  app.post_to_main([&app, name = std::move(suggested_name), done = std::move(done)]() mutable {
    App::Impl& i = app.impl();
    // The callback runs here too, so that the asker is not left waiting.
    if (!i.dialogs || i.window == nullptr) {
      done(std::nullopt);
      return;
    }
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        "Enregistrer sous", GTK_WINDOW(i.window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* ask = new Ask{&i, std::move(done)};
    i.open_dialogs.push_back(ask);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), ask);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

}  // namespace webview
