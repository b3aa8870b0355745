// An agent that answers at once, so that the bridge, not the agent, is measured.
//   echo_agent bridge   answers {"id":N,"result":"xxx…"} to each request line
//   echo_agent raw      answers a line of the same length, without looking at the request
// BENCH_RESULT_BYTES sets the length of the result string (default 100).
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool raw = argc > 1 && std::string_view(argv[1]) == "raw";
  const char* size_text = std::getenv("BENCH_RESULT_BYTES");
  const std::size_t size = size_text ? std::strtoull(size_text, nullptr, 10) : 100;
  const std::string payload(size, 'x');
  // Same length as a bridge reply with a six-digit id.
  const std::string raw_reply = "{\"id\":000000,\"result\":\"" + payload + "\"}\n";

  std::string in;
  std::string out;
  std::size_t start = 0;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    in.append(buf, static_cast<std::size_t>(n));
    out.clear();
    for (;;) {
      const std::size_t nl = in.find('\n', start);
      if (nl == std::string::npos) break;
      if (raw) {
        out += raw_reply;
      } else {
        // Requests begin {"id":N,
        const std::size_t digits = start + 6;
        const std::size_t end = in.find(',', digits);
        out += "{\"id\":";
        out.append(in, digits, end - digits);
        out += ",\"result\":\"";
        out += payload;
        out += "\"}\n";
      }
      start = nl + 1;
    }
    in.erase(0, start);
    start = 0;
    if (!out.empty() && !write_all(out)) return 0;
  }
}
