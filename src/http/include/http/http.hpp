#pragma once
// The shell's one HTTP client, on libcurl. Every download of the shell (speech models, update
// manifests and packages) goes through `Client::get`, so they share one set-up:
// - HTTP/1.1, HTTPS only unless told otherwise, certificates checked against the system's store
//   (or a given CA file, for tests);
// - proxies from the environment (`https_proxy`, `HTTPS_PROXY`, `no_proxy`, …), with the proxy's
//   own answer to CONNECT kept out of the response's head;
// - a bounded connection and a transfer dropped once it stops moving (`Options`);
// - no signals, no content coding.
// The head of the final response is handed over once, before its body; interim (1xx) answers and,
// when redirects are followed, the redirections themselves are skipped.
//
// A Client is used by one thread at a time; distinct clients may run at once on any threads.
// Nothing here throws.
#include "support/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

using Headers = std::vector<std::pair<std::string, std::string>>;  // names as received, in order

struct Options {
  bool https_only = true;
  bool follow_redirects = false;
  std::string ca_file;                   // replaces the system's certificate store when set
  std::string user_agent;                // none when empty
  Headers headers;                       // extra request headers
  std::optional<std::string> range;      // "<first>-" or "<first>-<last>"
  std::chrono::seconds connect_limit{15};
  // A transfer that receives nothing for this long is dropped (a slow one that moves goes on).
  std::chrono::seconds stall_limit{60};
};

struct Head {
  long status = 0;
  std::string reason;  // the reason phrase of the status line, as sent (may be empty)
  Headers headers;
};

// Return false to end the transfer (the caller keeps its own reason).
struct Handlers {
  std::function<bool(const Head&)> head;
  std::function<bool(const char* data, std::size_t n)> body;
};

enum class Failure {
  connect,   // no connection was made (name, proxy or server unreachable, refused)
  timeout,   // the connection or the transfer passed its limit
  aborted,   // a handler ended the transfer
  other,     // TLS, protocol, read errors, …
};

struct Error {
  Failure kind;
  std::string text;  // libcurl's description, with its detail when it gives one
};

class Client {
 public:
  // Fails with libcurl's text when it cannot be set up.
  static support::Result<Client, Error> make();
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One GET of `url`. Blocking. Succeeds once the whole body has been handed over.
  support::Result<void, Error> get(const std::string& url, const Options& options, const Handlers& handlers);

 private:
  struct Impl;
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The first header of that name (ASCII case ignored), or null.
const std::string* find_header(const Headers& headers, std::string_view name);

// A header's number: one or more ASCII digits, optionally after one '+', within 64 bits.
std::optional<std::uint64_t> decimal(std::string_view s);

// The standard reason phrase of a status code ("Not Found"), or "" for a code it does not know.
std::string reason_phrase(long status);

}  // namespace http
