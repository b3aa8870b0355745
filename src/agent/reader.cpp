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
#include "lines.hpp"

namespace agent::detail {
namespace {

using Answered = std::vector<std::pair<std::shared_ptr<Call>, Reply*>>;

// Completes the calls answered in one read: taken out of the table under one hold of its lock,
// then completed outside it, so that callers filing new calls are not held up meanwhile. A call
// taken out can no longer be completed by anyone else. Once the gate is closed the replies are
// dropped and their calls left as they are. `answered` is the caller's room, reused.
void deliver(ReaderGate& gate, PendingCalls& pending, std::vector<Reply>& replies, Answered& answered) {
  if (replies.empty()) return;
  std::lock_guard held(gate.m);
  if (!gate.open) {
    replies.clear();
    return;
  }
  answered.clear();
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
  {
    HandOverTogether one_batch;
    for (auto& [call, reply] : answered) call->fulfil(std::move(reply->outcome));
  }
  answered.clear();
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

// False when the line ends the reading (it is not UTF-8 text).
bool handle_line(const Line& line, std::vector<Reply>& replies, ReaderGate& gate, const EventSink& on_event) {
  std::optional<AgentLine> decoded = decode_text_line_in(line.text, line.readable, line.holder);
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

// Big lines parsed on the run time, counted so that the end of the output waits for them.
struct Elsewhere {
  std::mutex m;
  std::condition_variable cv;
  std::size_t parsing = 0;
};

// The run time is reached only while the gate is open; after that the line is dropped. The call
// answered completes on the worker that parsed its answer.
void parse_elsewhere(runtime::Runtime& rt, std::shared_ptr<std::string> line, const std::shared_ptr<PendingCalls>& pending,
                     const std::shared_ptr<Completions>& completions, const std::shared_ptr<ReaderGate>& gate,
                     const std::shared_ptr<const EventSink>& on_event, const std::shared_ptr<Elsewhere>& elsewhere) {
  std::lock_guard held(gate->m);
  if (!gate->open) return;
  {
    std::lock_guard lock(elsewhere->m);
    ++elsewhere->parsing;
  }
  rt.spawn([text = std::move(line), pending, completions, gate, on_event, elsewhere] {
    AgentLine decoded = decode_owned_line(std::move(*text));
    if (auto* reply = std::get_if<Reply>(&decoded)) {
      std::vector<Reply> one;
      one.push_back(std::move(*reply));
      Answered answered;
      CompleteHere completion(*completions);
      deliver(*gate, *pending, one, answered);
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
  LineSplitter lines;
  std::vector<Reply> replies;
  Answered answered;
  const auto on_line = [&](const Line& line) {
    runtime::Runtime* rt = completions->rt.load(std::memory_order_relaxed);
    if (rt && line.assembled && line.text.size() >= kParseElsewhere && looks_like_reply(line.text)) {
      // The reading stops here, at once, for a line that is not UTF-8 text, as for any other.
      if (!simdjson::validate_utf8(line.text.data(), line.text.size())) return false;
      parse_elsewhere(*rt, line.assembled, pending, completions, gate, on_event, elsewhere);
      return true;
    }
    return handle_line(line, replies, *gate, *on_event);
  };
  bool reading = true;
  while (reading) {
    char* room = lines.room();
    ssize_t n;
    do {
      n = ::read(fd, room, LineSplitter::kReadSize);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // The last line of the output, without its line feed.
      if (n == 0) lines.finish(on_line);
      break;
    }
    reading = lines.take(static_cast<std::size_t>(n), on_line);
    deliver(*gate, *pending, replies, answered);
  }
  deliver(*gate, *pending, replies, answered);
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
