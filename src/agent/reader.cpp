#include "reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "diagnostic_log/diagnostic_log.hpp"
#include "diagnostic_log/utf8.hpp"

namespace agent::detail {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

void deliver(PendingCalls& pending, Reply& reply) {
  std::lock_guard lock(pending.m);
  const auto it = pending.slots.find(reply.id);
  // Nobody waits on this number (abandoned, timed out or never asked): the reply is dropped.
  if (it == pending.slots.end()) return;
  const auto slot = std::move(it->second);
  pending.slots.erase(it);
  slot->fulfil(std::move(reply.outcome));
}

void relay(const EventSink& on_event, const nlohmann::json& line) {
  if (!on_event) return;
  try {
    on_event(texte::kEvenement, line);
  } catch (...) {
    // An emit failure is ignored; the reader goes on.
  }
}

// False when the line ends the reading (it is not UTF-8 text).
bool handle_line(std::string_view line, PendingCalls& pending, const EventSink& on_event) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!diagnostic_log::valid_utf8(line)) return false;
  AgentLine decoded = decode_line(line);
  if (auto* reply = std::get_if<Reply>(&decoded)) {
    deliver(pending, *reply);
  } else if (auto* event = std::get_if<Event>(&decoded)) {
    relay(on_event, event->line);
  }
  return true;
}

}  // namespace

void read_agent_output(int fd, std::shared_ptr<PendingCalls> pending, std::shared_ptr<std::atomic<bool>> running,
                       EventSink on_event, std::optional<std::filesystem::path> log_path) {
  // Big reads into one growing buffer; each byte is scanned for a line feed only once, so a line
  // of any length costs linear time.
  std::string buf;
  std::size_t line_start = 0;
  std::size_t scanned = 0;
  bool reading = true;
  while (reading) {
    if (line_start > 0 && line_start == buf.size()) {
      buf.clear();
      line_start = scanned = 0;
    } else if (line_start > kReadChunk && line_start * 2 > buf.size()) {
      buf.erase(0, line_start);
      scanned -= line_start;
      line_start = 0;
    }
    const std::size_t old = buf.size();
    buf.resize(old + kReadChunk);
    ssize_t n;
    do {
      n = ::read(fd, buf.data() + old, kReadChunk);
    } while (n < 0 && errno == EINTR);
    buf.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n == 0 && line_start < buf.size()) {
      // The last line of the output, without its line feed.
      (void)handle_line(std::string_view(buf).substr(line_start), *pending, on_event);
    }
    if (n <= 0) break;
    while (scanned < buf.size()) {
      const void* hit = std::memchr(buf.data() + scanned, '\n', buf.size() - scanned);
      if (!hit) {
        scanned = buf.size();
        break;
      }
      const auto nl = static_cast<std::size_t>(static_cast<const char*>(hit) - buf.data());
      if (!handle_line(std::string_view(buf).substr(line_start, nl - line_start), *pending, on_event)) {
        reading = false;
        break;
      }
      line_start = scanned = nl + 1;
    }
  }
  ::close(fd);
  running->store(false);

  std::size_t waiting;
  {
    std::lock_guard lock(pending->m);
    waiting = pending->slots.size();
  }
  diagnostic_log::append(log_path, "[coque] l'agent local s'est arrêté (flux de réponses fermé) — " +
                                       std::to_string(waiting) + " appel(s) en attente échouent");
  std::lock_guard lock(pending->m);
  for (auto& [id, slot] : pending->slots) slot->fulfil(support::fail(texte::kArrete));
  pending->slots.clear();
}

}  // namespace agent::detail
