// The own scheme: every request is answered from the asset table, off the main thread.
#include "impl.hpp"

#include <libsoup/soup.h>

namespace webview {
namespace {

// Answers requests on the own scheme by a round trip through a GTask. on_request packs the URI
// into a Job, serve_in_thread fills in its result on a worker thread, and serve_done turns that
// result into a WebKit response or error. The task owns the Job, and the worker writes the result
// before it returns the task, so the two sides need no lock. The App::Impl is only borrowed, and
// the worker reads its config, so it must stay alive and unchanged while requests run.
struct Job {
  App::Impl* impl;
  std::string uri;
  support::Result<Response> result = support::fail("requête non traitée");
};

void free_job(gpointer data) { delete static_cast<Job*>(data); }

// Path of a request under "quillane://app/", query and fragment removed; empty when the request
// names another host.
std::optional<std::string> own_path(std::string_view uri) {
  const std::string prefix = std::string(kOrigin) + "/";
  if (uri == kOrigin) return std::string("/");
  if (!uri.starts_with(prefix)) return std::nullopt;
  std::string_view rest = uri.substr(prefix.size() - 1);
  const auto cut = rest.find_first_of("?#");
  return std::string(rest.substr(0, cut));
}

void serve_in_thread(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  const AppConfig& c = job->impl->config;
  auto path = own_path(job->uri);
  if (!path) {
    job->result = support::fail("hôte refusé : " + job->uri);
  } else if (c.assets == nullptr) {
    job->result = support::fail("asset not found: " + *path);
  } else {
    job->result = serve(*c.assets, c.csp, c.csp_exempt, *path);
  }
  // TRUE even when the lookup failed: the outcome travels in job->result, and this call only lets
  // serve_done run.
  g_task_return_boolean(task, TRUE);
}

void serve_done(GObject*, GAsyncResult* res, gpointer data) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(data);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(res)));
  if (!job->result.ok()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, job->result.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_object_unref(request);
    return;
  }
  Response& r = job->result.value();
  // Read before the move below, which empties r.body.
  const auto size = static_cast<gint64>(r.body.size());
  // Moved to the heap so that the GBytes can use the buffer without a copy; its free function
  // deletes the vector once the last reference to the bytes is gone.
  auto* body = new std::vector<std::uint8_t>(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.media_type.c_str());
  if (r.csp) soup_message_headers_append(headers, "Content-Security-Policy", r.csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  auto* job = new Job{impl, webkit_uri_scheme_request_get_uri(request)};
  // The extra reference keeps the request alive until serve_done, which drops it on both of its
  // paths.
  GTask* task = g_task_new(nullptr, nullptr, serve_done, g_object_ref(request));
  g_task_set_task_data(task, job, free_job);
  g_task_run_in_thread(task, serve_in_thread);
  // Drops only this function's reference; the running task holds its own until serve_done has
  // returned, then free_job deletes the Job.
  g_object_unref(task);
}

}  // namespace

// The context keeps a bare pointer to impl with no destroy function, so impl must outlive the
// context's requests.
void install_scheme(App::Impl& impl, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, &impl, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(sm, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kScheme);
  // Not registered as local: WebKit then refuses workers and fetch from the scheme's own pages.
}

}  // namespace webview
