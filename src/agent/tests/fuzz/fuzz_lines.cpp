// libFuzzer target for the agent's line reader: arbitrary output, cut into reads at arbitrary
// points, some of its results held for a while as slow completions hold them. Checks that every
// complete line is handed on once, whole and in order, up to the first one that is not UTF-8 text;
// that each is classified as a copy of it is; that a result held keeps its bytes while later reads
// go on; and that the reader keeps no more than its read buffers and the unfinished line.
//
// Input: 8 bytes that seed the cuts, then the output itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "agent/protocol.hpp"
#include "lines.hpp"

namespace {

using agent::detail::Line;
using agent::detail::LineSplitter;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A small generator, so that the cuts are the input's own.
struct Cuts {
  std::uint64_t state;
  std::uint64_t next(std::uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return n ? state % n : 0;
  }
};

// The lines of `output` as the protocol has them: split at each line feed, one carriage return
// before it dropped, the last one without its line feed kept.
std::vector<std::string> reference_lines(std::string_view output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = output.find('\n', start);
    std::string_view line = output.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl == std::string_view::npos && line.empty()) break;
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// The same classification for the line where it lies and for a copy of it.
void check_classification(const Line& line, const std::optional<agent::AgentLine>& in_place) {
  const std::string copy(line.text);
  const auto alone = agent::decode_text_line_in(copy, copy.size());
  check(in_place.has_value() == alone.has_value(), "UTF-8 decided alike");
  check(in_place.has_value() == simdjson::validate_utf8(copy.data(), copy.size()), "only UTF-8 lines are read");
  if (!in_place) return;
  check(in_place->index() == alone->index(), "same kind of line");
  if (const auto* reply = std::get_if<agent::Reply>(&*in_place)) {
    const auto& other = std::get<agent::Reply>(*alone);
    check(reply->id == other.id, "same id");
    check(reply->outcome.ok() == other.outcome.ok(), "same outcome");
    if (reply->outcome.ok()) {
      check(reply->outcome->text() == other.outcome->text(), "same result text");
    } else {
      check(reply->outcome.error() == other.outcome.error(), "same error text");
    }
  } else if (const auto* event = std::get_if<agent::Event>(&*in_place)) {
    check(event->line == std::get<agent::Event>(*alone).line, "same event");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t seed;
  std::memcpy(&seed, data, 8);
  Cuts cuts{seed | 1};
  const std::string_view input(reinterpret_cast<const char*>(data) + 8, size - 8);

  // What the agent wrote: the input's bytes, with now and then a long run of one of them, so
  // that reads fill the whole buffer and lines run past its end.
  std::string output;
  LineSplitter lines;
  std::vector<std::string> got;
  struct Held {
    agent::RawJson result;
    std::string text;  // what it read when it was handed on
  };
  std::vector<Held> held;
  bool stopped = false;
  const auto on_line = [&](const Line& line) {
    check(line.readable >= line.text.size() + LineSplitter::kPadding, "room for the padding");
    check(line.holder != nullptr, "a holder for the line");
    got.emplace_back(line.text);
    const auto decoded = agent::decode_text_line_in(line.text, line.readable, line.holder);
    check_classification(line, decoded);
    if (!decoded) return false;
    if (const auto* reply = std::get_if<agent::Reply>(&*decoded); reply && reply->outcome.ok()) {
      // A slow completion: the result stays held over the next reads.
      if (cuts.next(3) == 0 && held.size() < 64) held.push_back({*reply->outcome, std::string(reply->outcome->text())});
    }
    return true;
  };

  std::size_t at = 0;
  while (at < input.size() && !stopped) {
    char* room = lines.room();
    std::size_t n;
    if (cuts.next(16) == 0) {
      n = 1 + cuts.next(cuts.next(4) == 0 ? LineSplitter::kReadSize : 256);
      std::memset(room, input[at], n);
      ++at;
    } else {
      n = std::min<std::size_t>(input.size() - at, 1 + cuts.next(cuts.next(4) == 0 ? 4096 : 64));
      std::memcpy(room, input.data() + at, n);
      at += n;
    }
    output.append(room, n);
    stopped = !lines.take(n, on_line);
    // What the reader keeps: its buffers, and the unfinished line with room to grow.
    check(lines.footprint() <= LineSplitter::kKeep * (LineSplitter::kReadSize + LineSplitter::kPadding) +
                                   2 * (lines.unfinished() + LineSplitter::kPadding),
          "bounded by the unfinished line");
    // Completions let go of some held results, in any order.
    while (!held.empty() && cuts.next(4) == 0) {
      const std::size_t k = cuts.next(held.size());
      check(held[k].result.text() == held[k].text, "a held result keeps its bytes");
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  if (!stopped) lines.finish(on_line);
  for (const Held& h : held) check(h.result.text() == h.text, "a held result keeps its bytes to the end");

  // Every line once, in order; none after the first that is not UTF-8.
  const std::vector<std::string> want = reference_lines(output);
  std::size_t expected = want.size();
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!simdjson::validate_utf8(want[i].data(), want[i].size())) {
      expected = i + 1;
      break;
    }
  }
  check(got.size() == expected, "every complete line handed on once");
  for (std::size_t i = 0; i < got.size(); ++i) check(got[i] == want[i], "each line whole and in order");
  return 0;
}
