// Downloads the page starts itself (a link to an object URL of its own origin with a download
// name): saved where the user chooses in the native save dialog, or, without the dialog
// facility, in the download directory under a name that no file holds yet. Every other download
// is cancelled. A failure is shown, never silently dropped.
#include "impl.hpp"
#include "webview/plugins.hpp"

#include <cstdio>
#include <string_view>
#include <system_error>

namespace webview {
namespace {

constexpr std::string_view kBlob = "blob:";

// The download directory, else the home directory.
std::filesystem::path download_directory() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return std::filesystem::path(dir != nullptr ? dir : g_get_home_dir());
}

// "name.ext", then "name (2).ext", "name (3).ext", … until one does not exist.
std::filesystem::path free_path(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path base(name.empty() ? std::string("telechargement") : name);
  const std::string stem = base.stem().string();
  const std::string ext = base.extension().string();
  std::filesystem::path candidate = dir / base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(candidate, ec) || ec; ++n) {
    if (n > 9999) break;
    candidate = dir / (stem + " (" + std::to_string(n) + ")" + ext);
  }
  return candidate;
}

void set_destination(WebKitDownload* download, const std::filesystem::path& path, bool overwrite) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return;
  }
  webkit_download_set_allow_overwrite(download, overwrite ? TRUE : FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  // The suggested name comes from the page; only its last component is used.
  std::string name = suggested != nullptr ? std::filesystem::path(suggested).filename().string() : std::string();
  if (!impl->dialogs || impl->window == nullptr) {
    set_destination(download, free_path(download_directory(), name), false);
    return TRUE;
  }
  g_object_ref(download);
  ask_save_path(*impl->self, name, [download](std::optional<std::filesystem::path> chosen) {
    // The dialog asked before replacing a file, so a chosen file may be replaced.
    if (chosen) {
      set_destination(download, *chosen, true);
    } else {
      webkit_download_cancel(download);
    }
    g_object_unref(download);
  });
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  auto* impl = static_cast<App::Impl*>(data);
  const char* destination = webkit_download_get_destination(download);
  std::fprintf(stderr, "[coque] téléchargement impossible : %s\n", error != nullptr ? error->message : "");
  if (impl->window == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(impl->window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_NONE, "Le fichier n’a pas pu être enregistré.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Fermer", GTK_RESPONSE_CLOSE);
  gchar* path = destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s%s%s", path != nullptr ? path : "",
                                           path != nullptr ? " : " : "", error != nullptr ? error->message : "");
  g_free(path);
  gtk_window_set_title(GTK_WINDOW(dialog), "Enregistrement impossible");
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri == nullptr || !is_own_blob(uri)) {
    std::fprintf(stderr, "[coque] téléchargement refusé : %s\n", uri != nullptr ? uri : "");
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), data);
}

}  // namespace

bool is_own_blob(std::string_view uri) {
  if (uri.substr(0, kBlob.size()) != kBlob) return false;
  const std::string_view inner = uri.substr(kBlob.size());
  const std::string_view origin(kOrigin);
  return inner.substr(0, origin.size()) == origin && inner.size() > origin.size() && inner[origin.size()] == '/';
}

void install_downloads(App::Impl& impl, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &impl);
}

}  // namespace webview
