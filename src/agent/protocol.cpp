#include "agent/protocol.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace agent {

using nlohmann::json;

namespace {

// A method name that JSON writes as it stands between its quotes (printable ASCII, no quote or
// backslash), as every name the page and the updater use is.
bool plain_name(std::string_view name) {
  for (char c : name) {
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

namespace {

using Serializer = nlohmann::detail::serializer<json>;

// Writes a value as `dump()` writes it (compact, keys in the order json keeps them: sorted, strings
// that are not UTF-8 with U+FFFD for each bad sequence), into the line. The serializer's own set-up
// costs more than a usual request's whole writing, so it is made only for the values written here
// in its stead: strings that are not UTF-8 and binary values. Small pieces gather in a buffer of
// its own first, so that the line grows a few times per request rather than once per character.
class RequestWriter {
 public:
  explicit RequestWriter(std::string& out) : out_(out) {}
  RequestWriter(const RequestWriter&) = delete;
  RequestWriter& operator=(const RequestWriter&) = delete;

  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }
  void put(std::string_view text) {
    if (text.size() > sizeof buffer_ - used_) {
      flush();
      if (text.size() > sizeof buffer_) {
        out_.append(text);
        return;
      }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  template <typename Int>
  void digits(Int n) {
    char text[24];
    put(std::string_view(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, n).ptr - text)));
  }
  // Everything written so far is in the line.
  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

  void value(const json& v) {
    switch (v.type()) {
      case json::value_t::object: {
        put('{');
        bool first = true;
        for (const auto& [key, member] : v.get_ref<const json::object_t&>()) {
          if (!first) put(',');
          first = false;
          string(key, nullptr);
          put(':');
          value(member);
        }
        put('}');
        return;
      }
      case json::value_t::array: {
        put('[');
        bool first = true;
        for (const json& element : v) {
          if (!first) put(',');
          first = false;
          value(element);
        }
        put(']');
        return;
      }
      case json::value_t::string: return string(v.get_ref<const std::string&>(), &v);
      case json::value_t::boolean: return put(v.get<bool>() ? "true" : "false");
      case json::value_t::null: return put("null");
      case json::value_t::number_integer: return digits(v.get<std::int64_t>());
      case json::value_t::number_unsigned: return digits(v.get<std::uint64_t>());
      case json::value_t::number_float: {
        const double x = v.get<double>();
        if (!std::isfinite(x)) return put("null");
        // The shortest text that reads back as the same number, formatted as dump formats it.
        char text[64];
        const char* end = nlohmann::detail::to_chars(text, text + sizeof text, x);
        return put(std::string_view(text, static_cast<std::size_t>(end - text)));
      }
      case json::value_t::binary:
      case json::value_t::discarded: return serialized(v);
    }
  }

 private:
  // UTF-8 text is written as it stands but for the characters JSON escapes, as dump escapes them;
  // other text goes to the serializer (`node` is its value, or none for an object's key).
  void string(const std::string& text, const json* node) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && !simdjson::validate_utf8(text.data(), text.size())) {
      if (node) return serialized(*node);
      return serialized(json(text));
    }
    put('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      put(std::string_view(text).substr(plain, i - plain));
      plain = i + 1;
      switch (c) {
        case '"': put("\\\""); break;
        case '\\': put("\\\\"); break;
        case '\b': put("\\b"); break;
        case '\f': put("\\f"); break;
        case '\n': put("\\n"); break;
        case '\r': put("\\r"); break;
        case '\t': put("\\t"); break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
          put(std::string_view(code, sizeof code));
        }
      }
    }
    put(std::string_view(text).substr(plain));
    put('"');
  }

  // The serializer writes straight into the line, after what is gathered here.
  void serialized(const json& v) {
    flush();
    if (!serializer_) {
      serializer_.emplace(nlohmann::detail::output_adapter<char, std::string>(out_), ' ', json::error_handler_t::replace);
    }
    serializer_->dump(v, false, false, 0);
  }

  std::string& out_;
  char buffer_[256];
  std::size_t used_ = 0;
  std::optional<Serializer> serializer_;
};

}  // namespace

std::string encode_request(std::uint64_t id, std::string_view method, const json& params) {
  // The top-level keys are already in order, so the line is assembled without copying the
  // parameters; nested objects come out sorted because json keeps its keys in a sorted map.
  std::string line;
  line.reserve(160 + method.size());  // room for the usual small parameters
  RequestWriter out(line);
  out.put("{\"id\":");
  out.digits(id);
  out.put(",\"method\":");
  if (plain_name(method)) {
    out.put('"');
    out.put(method);
    out.put('"');
  } else {
    out.value(json(method));
  }
  out.put(",\"params\":");
  out.value(params);
  out.put("}\n");
  out.flush();
  return line;
}

namespace {

// Lines up to this size reuse their thread's parsers; the buffers of a bigger one go with it.
constexpr std::size_t kKeepParsers = 256 * 1024;

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool plain_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The text of one member's value, as it stands in the line.
std::optional<std::string_view> raw_value(simdjson::ondemand::value value) {
  simdjson::ondemand::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
  std::string_view raw;
  if (type == simdjson::ondemand::json_type::object) {
    simdjson::ondemand::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS || object.raw_json().get(raw) != simdjson::SUCCESS) {
      return std::nullopt;
    }
  } else if (type == simdjson::ondemand::json_type::array) {
    simdjson::ondemand::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS || array.raw_json().get(raw) != simdjson::SUCCESS) {
      return std::nullopt;
    }
  } else {
    raw = value.raw_json_token();
  }
  return trim_end(raw);
}

// Where the result's own text stands in a plain reply.
struct PlainReply {
  std::uint64_t id;
  std::optional<std::pair<std::size_t, std::size_t>> result;  // offset and length; none: null
};

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The shape agents write, {"id":<digits>,"result":<value>} and nothing else, read off the line
// validated as `root`: the result is then everything between its key and the closing brace, so
// no second parser walks the line to find it.
std::optional<PlainReply> usual_reply(std::string_view line, simdjson::dom::element root) {
  constexpr std::string_view kOpen = "{\"id\":";
  constexpr std::string_view kResult = ",\"result\":";
  if (!line.starts_with(kOpen)) return std::nullopt;
  std::size_t at = kOpen.size();
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == kOpen.size() || line.substr(at, kResult.size()) != kResult) return std::nullopt;
  at += kResult.size();
  // Exactly these two members, so that the text after the key is the result alone.
  simdjson::dom::object object;
  std::uint64_t id;
  if (root.get_object().get(object) != simdjson::SUCCESS || object.size() != 2 ||
      object["id"].get_uint64().get(id) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  while (at < line.size() && json_space(line[at])) ++at;
  const std::string_view rest = trim_end(line.substr(at));
  if (rest.empty() || rest.back() != '}') return std::nullopt;
  return PlainReply{id, std::pair{at, trim_end(rest.substr(0, rest.size() - 1)).size()}};
}

// A plain reply, {"id":<digits>,"result":…} in any order with other members, each of the two at
// most once and no "error": the whole line validated, then the result's own text found. Empty for
// any other line, which the tree reading below decides (so duplicate members, errors, numbers
// beyond 64 bits and nesting deeper than the fast parser's limit all keep their one reading).
// `text` tells whether the line was validated whole, and so is UTF-8 text.
std::optional<PlainReply> plain_reply(simdjson::padded_string_view line, simdjson::dom::parser& whole,
                                      simdjson::ondemand::parser& members, bool& text) {
  simdjson::dom::element root;
  text = false;
  if (whole.parse(line).get(root) != simdjson::SUCCESS) return std::nullopt;
  text = true;
  if (auto usual = usual_reply(line, root)) return usual;
  simdjson::ondemand::document doc;
  simdjson::ondemand::object object;
  if (members.iterate(line).get(doc) != simdjson::SUCCESS || doc.get_object().get(object) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> id;
  std::optional<std::string_view> result;
  for (auto field : object) {
    std::string_view key;
    simdjson::ondemand::value value;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS || field.value().get(value) != simdjson::SUCCESS) {
      return std::nullopt;
    }
    if (key == "id") {
      std::uint64_t n;
      if (id || !plain_digits(trim_end(value.raw_json_token())) || value.get_uint64().get(n) != simdjson::SUCCESS) {
        return std::nullopt;
      }
      id = n;
    } else if (key == "result") {
      if (result) return std::nullopt;
      result = raw_value(value);
      if (!result) return std::nullopt;
    } else if (key == "error") {
      return std::nullopt;
    }
  }
  if (!id) return std::nullopt;
  if (!result) return PlainReply{*id, std::nullopt};
  return PlainReply{*id, std::pair{static_cast<std::size_t>(result->data() - line.data()), result->size()}};
}

std::optional<PlainReply> fast_reply(simdjson::padded_string_view line, bool& text) {
  if (line.size() > kKeepParsers) {
    simdjson::dom::parser whole;
    simdjson::ondemand::parser members;
    return plain_reply(line, whole, members, text);
  }
  thread_local simdjson::dom::parser whole;
  thread_local simdjson::ondemand::parser members;
  return plain_reply(line, whole, members, text);
}

// The result where it lies when `holder` keeps the line alive, else a copy of it.
Reply plain_answer(const PlainReply& plain, std::string_view line, const std::shared_ptr<const void>& holder) {
  if (!plain.result) return Reply{plain.id, RawJson{nullptr, "null"}};
  const std::string_view text = line.substr(plain.result->first, plain.result->second);
  if (!holder) return Reply{plain.id, raw_json(std::string(text))};
  return Reply{plain.id, RawJson{holder, text}};
}

// The reading of a line that is not a plain reply: a tree.
AgentLine tree_line(std::string_view line) {
  json v = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded() || !v.is_object()) return Ignored{};
  const auto id = v.find("id");
  if (id != v.end() && (id->is_number_unsigned() || (id->is_number_integer() && id->get<std::int64_t>() >= 0))) {
    const auto n = id->get<std::uint64_t>();
    // An "error" member wins over any "result", whatever its value.
    if (const auto err = v.find("error"); err != v.end()) {
      if (err->is_object()) {
        if (const auto msg = err->find("message"); msg != err->end() && msg->is_string()) {
          return Reply{n, support::fail(msg->get<std::string>())};
        }
      }
      return Reply{n, support::fail(texte::kErreurAgent)};
    }
    const auto res = v.find("result");
    if (res == v.end()) return Reply{n, RawJson{nullptr, "null"}};
    return Reply{n, raw_json(res->dump())};
  }
  if (v.contains("event")) return Event{std::move(v)};
  return Ignored{};
}

}  // namespace

RawJson raw_json(std::string text) {
  auto held = std::make_shared<const std::string>(std::move(text));
  const std::string_view view = *held;
  return RawJson{std::move(held), view};
}

std::optional<AgentLine> decode_text_line_in(std::string_view line, std::size_t readable,
                                             const std::shared_ptr<const void>& holder) {
  std::optional<simdjson::padded_string> copy;
  simdjson::padded_string_view padded;
  if (readable < line.size() + simdjson::SIMDJSON_PADDING) {
    padded = copy.emplace(line);
  } else {
    padded = simdjson::padded_string_view(line.data(), line.size(), readable);
  }
  bool text;
  // The result's offsets are the same in a copy made for the padding and in the line held.
  if (auto plain = fast_reply(padded, text)) return plain_answer(*plain, line, holder);
  // A line the fast parser took whole has had its UTF-8 checked there; any other is checked here.
  if (!text && !simdjson::validate_utf8(line.data(), line.size())) return std::nullopt;
  return tree_line(line);
}

// A line that is not UTF-8 is not JSON either: the tree reading would ignore it too.
AgentLine decode_line_in(std::string_view line, std::size_t readable) {
  return decode_text_line_in(line, readable).value_or(Ignored{});
}

AgentLine decode_line(std::string_view line) { return decode_line_in(line, line.size()); }

AgentLine decode_owned_line(std::string&& line) {
  // The parsers read the line where it is, given room for their padding; a plain reply's result
  // then stays where it stands in it, so a big answer is neither copied nor moved.
  line.reserve(line.size() + simdjson::SIMDJSON_PADDING);
  auto held = std::make_shared<const std::string>(std::move(line));
  const std::string_view text = *held;
  return decode_text_line_in(text, held->capacity(), held).value_or(Ignored{});
}

json parse_result(const RawJson& raw) {
  const std::string_view text = raw.text();
  json v = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  return v.is_discarded() ? json(nullptr) : std::move(v);
}

}  // namespace agent
