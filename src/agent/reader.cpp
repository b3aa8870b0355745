#include "reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <vector>

#include <simdjson.h>

#include "diagnostic_log/diagnostic_log.hpp"
#include "handover.hpp"

namespace agent::detail {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Completes the calls answered in one read: taken out of the table under one hold of its lock,
// then completed outside it, so that callers filing new calls are not held up meanwhile. A call
// taken out can no longer be completed by anyone else. Once the gate is closed the replies are
// dropped and their calls left as they are.
void deliver(ReaderGate& gate, PendingCalls& pending, std::vector<Reply>& replies) {
  if (replies.empty()) return;
  std::lock_guard held(gate.m);
  if (!gate.open) {
    replies.clear();
    return;
  }
  std::vector<std::pair<std::shared_ptr<Call>, Reply*>> answered;
  answered.reserve(replies.size());
  {
    std::lock_guard lock(pending.m);
    for (Reply& reply : replies) {
      const auto it = pending.slots.find(reply.id);
      // Nobody waits on this number (abandoned, timed out or never asked): the reply is dropped.
      if (it == pending.slots.end()) continue;
      answered.emplace_back(std::move(it->second), &reply);
      pending.slots.erase(it);
    }
  }
  for (auto& [call, reply] : answered) call->fulfil(std::move(reply->outcome));
  replies.clear();
}

void relay(ReaderGate& gate, const EventSink& on_event, const nlohmann::json& line) {
  if (!on_event) return;
  std::lock_guard held(gate.m);
  if (!gate.open) return;
  try {
    on_event(texte::kEvenement, line);
  } catch (...) {
    // An emit failure is ignored; the reader goes on.
  }
}

bool valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

// False when the line ends the reading (it is not UTF-8 text). `readable` bytes from the line's
// start lie in the buffer that holds it.
bool handle_line(std::string_view line, std::size_t readable, std::vector<Reply>& replies, ReaderGate& gate,
                 const EventSink& on_event) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::optional<AgentLine> decoded = decode_text_line_in(line, readable);
  if (!decoded) return false;
  if (auto* reply = std::get_if<Reply>(&*decoded)) {
    replies.push_back(std::move(*reply));
  } else if (auto* event = std::get_if<Event>(&*decoded)) {
    relay(gate, on_event, event->line);
  }
  return true;
}

constexpr std::size_t kParseElsewhere = 256 * 1024;

// A reply as agents write it: {"id":<digits> then "," or "}". Anything else is parsed here.
bool looks_like_reply(std::string_view line) {
  if (!line.starts_with("{\"id\":")) return false;
  std::size_t i = 6;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > 6 && i < line.size() && (line[i] == ',' || line[i] == '}');
}

// A line cut by the end of a read grows with room left after it for the parser's padding, so
// that a big answer is parsed where it lies without being moved to a bigger buffer first.
void append_piece(std::string& line, std::string_view piece) {
  const std::size_t want = line.size() + piece.size() + simdjson::SIMDJSON_PADDING;
  if (want > line.capacity()) line.reserve(std::max(want, 2 * line.capacity()));
  line.append(piece);
}

// Big lines parsed on the run time, counted so that the end of the output waits for them.
struct Elsewhere {
  std::mutex m;
  std::condition_variable cv;
  std::size_t parsing = 0;
};

// The run time is reached only while the gate is open; after that the line is dropped. The call
// answered completes on the worker that parsed its answer.
void parse_elsewhere(runtime::Runtime& rt, std::string line, const std::shared_ptr<PendingCalls>& pending,
                     const std::shared_ptr<Completions>& completions, const std::shared_ptr<ReaderGate>& gate,
                     const std::shared_ptr<const EventSink>& on_event, const std::shared_ptr<Elsewhere>& elsewhere) {
  std::lock_guard held(gate->m);
  if (!gate->open) return;
  {
    std::lock_guard lock(elsewhere->m);
    ++elsewhere->parsing;
  }
  rt.spawn([text = std::make_shared<std::string>(std::move(line)), pending, completions, gate, on_event, elsewhere] {
    AgentLine decoded = decode_owned_line(std::move(*text));
    if (auto* reply = std::get_if<Reply>(&decoded)) {
      std::vector<Reply> one;
      one.push_back(std::move(*reply));
      CompleteHere completion(*completions);
      deliver(*gate, *pending, one);
      completion.run();
    } else if (auto* event = std::get_if<Event>(&decoded)) {
      relay(*gate, *on_event, event->line);
    }
    std::lock_guard lock(elsewhere->m);
    if (--elsewhere->parsing == 0) elsewhere->cv.notify_all();
  });
}

}  // namespace

void read_agent_output(int fd, std::shared_ptr<PendingCalls> pending, std::shared_ptr<std::atomic<bool>> running,
                       std::shared_ptr<Completions> completions, std::shared_ptr<ReaderGate> gate,
                       EventSink sink, std::optional<std::filesystem::path> log_path) {
  const auto on_event = std::make_shared<const EventSink>(std::move(sink));
  const auto elsewhere = std::make_shared<Elsewhere>();
  // Lines are taken straight from each read; only a line cut by the end of a read is copied, and
  // every byte is scanned for a line feed once, so a line of any length costs linear time.
  // Room for the parser's padding after the last byte read, so that lines are parsed in place.
  std::vector<char> chunk(kReadChunk + simdjson::SIMDJSON_PADDING);
  std::string partial;
  std::vector<Reply> replies;
  bool reading = true;
  while (reading) {
    ssize_t n;
    do {
      n = ::read(fd, chunk.data(), kReadChunk);
    } while (n < 0 && errno == EINTR);
    if (n == 0 && !partial.empty()) {
      // The last line of the output, without its line feed.
      (void)handle_line(partial, partial.capacity(), replies, *gate, *on_event);
    }
    if (n <= 0) break;
    const std::string_view data(chunk.data(), static_cast<std::size_t>(n));
    std::size_t pos = 0;
    while (pos < data.size()) {
      const void* hit = std::memchr(data.data() + pos, '\n', data.size() - pos);
      if (!hit) {
        append_piece(partial, data.substr(pos));
        break;
      }
      const auto nl = static_cast<std::size_t>(static_cast<const char*>(hit) - data.data());
      bool ok;
      if (partial.empty()) {
        ok = handle_line(data.substr(pos, nl - pos), chunk.size() - pos, replies, *gate, *on_event);
      } else {
        append_piece(partial, data.substr(pos, nl - pos));
        runtime::Runtime* rt = completions->rt.load(std::memory_order_relaxed);
        if (rt && partial.size() >= kParseElsewhere && looks_like_reply(partial)) {
          if (partial.back() == '\r') partial.pop_back();
          ok = valid_utf8(partial);
          if (ok) parse_elsewhere(*rt, std::move(partial), pending, completions, gate, on_event, elsewhere);
        } else {
          ok = handle_line(partial, partial.capacity(), replies, *gate, *on_event);
        }
        partial = std::string();
      }
      pos = nl + 1;
      if (!ok) {
        reading = false;
        break;
      }
    }
    deliver(*gate, *pending, replies);
  }
  deliver(*gate, *pending, replies);
  ::close(fd);
  running->store(false);
  {
    // Answers still being parsed elsewhere complete their calls before the others fail.
    std::unique_lock lock(elsewhere->m);
    elsewhere->cv.wait(lock, [&] { return elsewhere->parsing == 0; });
  }

  std::size_t waiting;
  {
    std::lock_guard lock(pending->m);
    waiting = pending->slots.size();
  }
  diagnostic_log::append(log_path, "[coque] l'agent local s'est arrêté (flux de réponses fermé) — " +
                                       std::to_string(waiting) + " appel(s) en attente échouent");
  std::lock_guard held(gate->m);
  if (gate->open) {
    std::lock_guard lock(pending->m);
    for (auto& [id, call] : pending->slots) call->fulfil(support::fail(texte::kArrete));
    pending->slots.clear();
  }
  gate->ended = true;
  gate->cv.notify_all();
}

void close_reader_gate(ReaderGate& gate, std::chrono::steady_clock::duration grace) {
  std::unique_lock lock(gate.m);
  gate.cv.wait_for(lock, grace, [&] { return gate.ended; });
  gate.open = false;
}

}  // namespace agent::detail
