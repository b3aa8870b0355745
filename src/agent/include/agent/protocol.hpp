#pragma once
// The JSON-lines protocol with the local agent, as pure functions: the request line the shell writes
// and the closed set of cases a line from the agent decodes to. Any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace agent {

// French texts of the bridge, in one place.
namespace texte {
inline constexpr const char* kIndisponible = "agent local indisponible : ";
inline constexpr const char* kArrete = "agent local arrêté";
inline constexpr const char* kEcriture = "écriture vers l'agent local impossible : ";
inline constexpr const char* kDelai = "délai dépassé en attendant l'agent local";
inline constexpr const char* kErreurAgent = "erreur de l'agent local";
inline constexpr const char* kEvenement = "quillane-agent://event";
}  // namespace texte

// {"id":n,"method":...,"params":...} compact, keys of every object in ascending byte order,
// followed by a line feed. Strings that are not valid UTF-8 are written with U+FFFD.
std::string encode_request(std::uint64_t id, std::string_view method, const nlohmann::json& params);

// A result as the agent wrote it: JSON text known to be valid, handed on without building a tree.
// It stays where it stood, in the agent's line or in the buffer the line was read into, which it
// then holds (with the other results read with it), so that its bytes are neither copied nor moved.
struct RawJson {
  std::shared_ptr<const void> holder;  // keeps the text alive; empty for text that lives for good
  std::string_view view;
  std::string_view text() const { return view; }
};
// Text of its own.
RawJson raw_json(std::string text);
using RawOutcome = support::Result<RawJson>;

// An answer to call `id`: the result, or the agent's error text.
struct Reply {
  std::uint64_t id;
  RawOutcome outcome;
};
// Any other object with an "event" member: relayed whole to the page.
struct Event {
  nlohmann::json line;
};
// Not JSON, not an object, or an object with neither an unsigned-integer "id" nor "event".
struct Ignored {};

using AgentLine = std::variant<Reply, Event, Ignored>;

// Decodes one line (without its line feed). Never throws. A reply's result keeps the agent's own
// text when the line is plain ({"id":<digits>, "result":…} with each member once); any other reply
// is read into a tree first and its result written out again, so both give the same values.
AgentLine decode_line(std::string_view line);
// The same reading of a line read where it lies, in a buffer of which `readable` bytes from the
// line's start may be read (the reader's own buffer): with at least 64 of them past its end, the
// line is not copied first.
AgentLine decode_line_in(std::string_view line, std::size_t readable);
// The same, for a line that must be UTF-8 text (the reader's): empty when it is not. The check is
// the one the fast parser makes as it validates a reply, so a reply's bytes are checked once.
// A plain reply's result stays where it lies when `holder` keeps the line's bytes alive.
std::optional<AgentLine> decode_text_line_in(std::string_view line, std::size_t readable,
                                             const std::shared_ptr<const void>& holder = nullptr);
// The same reading of a line the caller gives up: a plain reply's result is its own bytes, cut
// out in place (what the reader does with big answers).
AgentLine decode_owned_line(std::string&& line);

// The tree of a result (null for text that is not JSON, which `decode_line` never gives).
nlohmann::json parse_result(const RawJson& raw);

}  // namespace agent
