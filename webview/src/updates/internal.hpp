#pragma once
// Shared by the facility's sources.
#include "http/http.hpp"
#include "webview/updates.hpp"

namespace webview::updates {

using Fail = support::Failure<Error>;

// The User-Agent of every request of the facility.
std::string user_agent();
// The HTTP client's failure as the facility's error.
Error from_http(const http::Error& e);

}  // namespace webview::updates
