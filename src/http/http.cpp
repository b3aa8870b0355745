/*
 * Runs blocking GET requests on a reusable libcurl easy handle and hands the answer over piece by
 * piece. Client::get puts a Transfer on its stack and gives its address to libcurl, which calls
 * on_header and on_body from inside curl_easy_perform. on_header collects a head up to its blank
 * line, where end_of_head skips it or passes it on; on_body then forwards the bytes. A stop made
 * by a callback is kept in Transfer::aborted, and get turns that flag or libcurl's code into an
 * Error.
 */
#include "http/http.hpp"

#include <curl/curl.h>

#include <mutex>

namespace http {

struct Client::Impl {
  CURL* easy = nullptr;
  ~Impl() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

namespace {

bool same_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// One transfer: the head being read, then the body handed over.
struct Transfer {
  CURL* easy;
  const Options& options;
  const Handlers& handlers;
  Head head;
  // Set once the final head is reached: header lines after that are taken as trailers, and body
  // bytes before it stop the transfer.
  bool head_given = false;
  bool aborted = false;

  // At the blank line that ends a head: interim answers and followed redirections are skipped,
  // the final head goes to the caller.
  bool end_of_head() {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    head.status = status;
    if (status >= 100 && status < 200) return true;
    // A 3xx without Location, such as a plain 304, gives libcurl nothing to follow, so it counts
    // as the final answer.
    if (options.follow_redirects && status >= 300 && status < 400 && find_header(head.headers, "Location")) {
      return true;
    }
    head_given = true;
    if (handlers.head && !handlers.head(head)) {
      aborted = true;
      return false;
    }
    return true;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (t.head_given) return size * n;  // trailers
  // A new status line starts a new head: what a skipped 1xx or redirection left behind is dropped,
  // so its headers do not mix with the final ones.
  if (line.rfind("HTTP/", 0) == 0) {
    t.head.headers.clear();
    t.head.reason.clear();
    // "HTTP/1.1 404 Not Found": the reason is what follows the code.
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      // In that example sp is 8 and sp2 is 12, so the reason starts at 13. A line that stops after
      // the code leaves the reason empty.
      const auto sp2 = line.find(' ', sp + 1);
      if (sp2 != std::string_view::npos) t.head.reason = trimmed(line.substr(sp2 + 1));
    }
  } else if (line.empty()) {
    // A count other than the one received makes libcurl stop with CURLE_WRITE_ERROR.
    if (!t.end_of_head()) return 0;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    t.head.headers.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (!t.head_given) {
    t.aborted = true;
    return 0;
  }
  if (t.handlers.body && !t.handlers.body(data, size * n)) {
    t.aborted = true;
    return 0;
  }
  return size * n;
}

Failure kind_of(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return Failure::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::timeout;
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return Failure::aborted;
    default:
      return Failure::other;
  }
}

}  // namespace

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs that to destroy it. A moved-from
// Client holds a null impl_, so get must not be called on it.
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

support::Result<Client, Error> Client::make() {
  static std::once_flag once;
  static CURLcode global = CURLE_FAILED_INIT;
  // Runs once for the process even when several threads make clients together. The result is kept,
  // so a failed set-up is reported again by later calls.
  std::call_once(once, [] { global = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global != CURLE_OK) return support::Failure<Error>{{Failure::other, curl_easy_strerror(global)}};
  auto impl = std::make_unique<Impl>();
  impl->easy = curl_easy_init();
  if (impl->easy == nullptr) return support::Failure<Error>{{Failure::other, "libcurl indisponible"}};
  return Client(std::move(impl));
}

support::Result<void, Error> Client::get(const std::string& url, const Options& options, const Handlers& handlers) {
  CURL* easy = impl_->easy;
  // Options return to their defaults, so nothing from an earlier request, such as a range or a CA
  // file, carries over.
  curl_easy_reset(easy);  // keeps the connection cache
  Transfer t{easy, options, handlers, {}, false, false};
  char detail[CURL_ERROR_SIZE] = {0};
  curl_slist* extra = nullptr;
  for (const auto& [name, value] : options.headers) extra = curl_slist_append(extra, (name + ": " + value).c_str());

  const char* schemes = options.https_only ? "https" : "http,https";
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, schemes);
  // Redirections obey the same list, so an https_only request cannot be led to plain HTTP.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // A proxy's "200 Connection established" is not the server's answer: without this its head
  // reaches on_header while the response code is still 0.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_limit.count()));
  // Less than 1 byte per second for stall_limit seconds ends the transfer with
  // CURLE_OPERATION_TIMEDOUT, which kind_of maps to timeout. No limit is put on the total time.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
  // Keeps libcurl from using signals for its timeouts, as these do not mix with clients running on
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  if (!options.ca_file.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.c_str());
    // Turns off the default certificate directory too, so its authorities are not accepted beside
    // those of the given file.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  if (!options.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent.c_str());
  if (extra != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, extra);
  if (options.range) curl_easy_setopt(easy, CURLOPT_RANGE, options.range->c_str());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);

  const CURLcode rc = curl_easy_perform(easy);
  // The handle outlives this call while detail and the list do not, so both pointers are cleared
  // before the list is freed.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(extra);
  // Tested before rc, because a handler's refusal also shows up there as CURLE_WRITE_ERROR.
  if (t.aborted) return support::Failure<Error>{{Failure::aborted, "transfert interrompu"}};
  if (rc != CURLE_OK) {
    std::string text = curl_easy_strerror(rc);
    if (detail[0] != '\0') text += std::string(": ") + detail;
    return support::Failure<Error>{{kind_of(rc), std::move(text)}};
  }
  if (!t.head_given) return support::Failure<Error>{{Failure::other, "réponse sans en-tête"}};
  return {};
}

// The result points into headers and stays valid until that vector is changed or destroyed.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (same_ascii_case(n, name)) return &v;
  }
  return nullptr;
}

std::optional<std::uint64_t> decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so v does not wrap. With v at 1844674407370955161, a next digit
    // of 5 gives the limit 1844674407370955161 and passes, reaching UINT64_MAX; a 6 gives
    // 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::string reason_phrase(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

}  // namespace http
