// An agent that answers at once, so that the bridge, not the agent, is measured.
//   echo_agent bridge   answers {"id":N,"result":"n:xxx…"} to each request line, where n is the
//                       request's "n" parameter (empty when it has none): each reply can be
//                       checked against its call
//   echo_agent raw      answers a line of the same length, without looking at the request
// BENCH_RESULT_BYTES sets the length of the result string (default 100, at least n and ":").
// BENCH_SHUFFLE=seed answers the requests of each read in a random order drawn from the seed.
// BENCH_KILL_AFTER=k answers the first k-1 requests, then kills itself on reading the k-th.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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

// The digits of "n": in the request line (the bridge writes compact JSON).
std::string_view n_of(std::string_view line) {
  const std::size_t at = line.find("\"n\":");
  if (at == std::string_view::npos) return {};
  std::size_t end = at + 4;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  return line.substr(at + 4, end - at - 4);
}

}  // namespace

int main(int argc, char** argv) {
  const bool raw = argc > 1 && std::string_view(argv[1]) == "raw";
  const char* size_text = std::getenv("BENCH_RESULT_BYTES");
  const std::size_t size = size_text ? std::strtoull(size_text, nullptr, 10) : 100;
  const char* shuffle_text = std::getenv("BENCH_SHUFFLE");
  const char* kill_text = std::getenv("BENCH_KILL_AFTER");
  const long kill_after = kill_text ? std::atol(kill_text) : 0;
  std::mt19937 random(shuffle_text ? static_cast<unsigned>(std::atol(shuffle_text)) : 0);
  const std::string payload(size, 'x');
  // Same length as a bridge reply with a six-digit id.
  const std::string raw_reply = "{\"id\":000000,\"result\":\"" + payload + "\"}\n";

  std::string in;
  std::vector<std::string> replies;
  std::string out;
  std::size_t start = 0;
  long requests = 0;
  bool killed = false;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    in.append(buf, static_cast<std::size_t>(n));
    replies.clear();
    for (;;) {
      const std::size_t nl = in.find('\n', start);
      if (nl == std::string::npos) break;
      const std::string_view line(in.data() + start, nl - start);
      start = nl + 1;
      if (kill_after > 0 && ++requests >= kill_after) {
        killed = true;
        break;
      }
      if (raw) {
        replies.push_back(raw_reply);
        continue;
      }
      // Requests begin {"id":N,
      const std::size_t end = line.find(',', 6);
      const std::string_view tag = n_of(line);
      std::string reply = "{\"id\":";
      reply.append(line.substr(6, end - 6));
      reply += ",\"result\":\"";
      reply.append(tag);
      reply += ':';
      reply.append(payload, 0, size > tag.size() + 1 ? size - tag.size() - 1 : 0);
      reply += "\"}\n";
      replies.push_back(std::move(reply));
    }
    in.erase(0, start);
    start = 0;
    if (shuffle_text) std::shuffle(replies.begin(), replies.end(), random);
    out.clear();
    for (const auto& r : replies) out += r;
    if (!out.empty() && !write_all(out)) return 0;
    if (killed) ::raise(SIGKILL);
  }
}
