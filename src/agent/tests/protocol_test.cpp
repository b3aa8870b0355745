/*
 * Checks both directions of the agent's line protocol. Requests are compared byte for byte with
 * literal text or with the JSON serializer's output, on chosen values and then on random trees.
 * Incoming lines go through both_readings, and each reading must give the same kind, id and value,
 * whether or not the result's text is handed on untouched. The random tests start from fixed
 * seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "agent/protocol.hpp"

namespace {

using nlohmann::json;

// A line read as a view, where it lies in a read buffer with other bytes after it, and as a string
// given up (the reader's way for big answers): one reading.
std::vector<agent::AgentLine> both_readings(std::string_view line) {
  // Three entries come back: the plain view, the view inside a larger buffer, and the owned
  // string. The buffer dies on return, so the second reading, made without a holder, must not
  // depend on it.
  std::vector<agent::AgentLine> out;
  out.push_back(agent::decode_line(line));
  // What follows the line is itself plausible JSON, so a reader that ran past the end would give a
  // different answer. The size passed on counts from the line's start: a 10-byte line has 10 + 25
  // + 64 = 99 readable bytes.
  std::string buffer = std::string(line) + "\n{\"id\":9,\"result\":[1,2]}\n" + std::string(64, '}');
  out.push_back(agent::decode_line_in(std::string_view(buffer).substr(0, line.size()), buffer.size()));
  out.push_back(agent::decode_owned_line(std::string(line)));
  return out;
}

// A small generator of numbers below n, the same from run to run.
std::function<std::uint64_t(std::uint64_t)> random_below(std::uint64_t seed) {
  // The state lives in the returned function, so each generator has its own sequence. The seed
  // must not be 0, which the shifts would keep at 0 for good, and n must not be 0, as it divides.
  return [seed](std::uint64_t n) mutable {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed % n;
  };
}

TEST(EncodeRequest, CompactSortedAtEveryDepth) {
  const json params = json::parse(R"({"b":1,"a":{"d":[{"z":true,"y":null}],"c":"é"},"A":2})");
  // Keys sort by byte value, so "A" (0x41) precedes "a" (0x61), and é stays as UTF-8 instead of
  // becoming an escape.
  EXPECT_EQ(agent::encode_request(1, "getMessages", params),
            "{\"id\":1,\"method\":\"getMessages\",\"params\":{\"A\":2,\"a\":{\"c\":\"é\",\"d\":[{\"y\":null,\"z\":true}]},\"b\":1}}\n");
  // The largest 64-bit id must not pass through a signed or floating type, and null parameters are
  // written out, not left away.
  EXPECT_EQ(agent::encode_request(18446744073709551615ULL, "m", nullptr),
            "{\"id\":18446744073709551615,\"method\":\"m\",\"params\":null}\n");
  // A string that is not UTF-8 cannot break the line.
  EXPECT_EQ(agent::encode_request(2, "x\xff", json("a\nb\xfe")),
            "{\"id\":2,\"method\":\"x\xEF\xBF\xBD\",\"params\":\"a\\nb\xEF\xBF\xBD\"}\n");
  // Any method name comes out as the JSON serializer writes it.
  for (std::string method : {"", "a\"b", "a\\b", "tab\t", "\x01", "é", "~ !", "\x7f"}) {
    // The serializer sorts object keys, and id, method, params are already in that order, so its
    // output can serve as the reference for the whole line.
    const json ref = {{"id", 7}, {"method", method}, {"params", {{"k", 1}}}};
    EXPECT_EQ(agent::encode_request(7, method, {{"k", 1}}), ref.dump() + "\n") << method;
  }
}

// Random parameters, with the strings and numbers whose writing has rules of its own: the line is
// the one the JSON serializer writes.
TEST(EncodeRequest, AnyParametersComeOutAsTheSerializerWritesThem) {
  auto next = random_below(0x2545f4914f6cdd1dULL);
  // The string with a NUL needs its length given, or it would end at the NUL. The broken ones
  // cover truncated sequences, a surrogate (ED A0 80), a value above U+10FFFF (F4 90 80 80), an
  // overlong form (C0 AF) and stray continuation bytes.
  static const std::string strings[] = {
      "", "INBOX", "a\"b\\c/", std::string("nul\0x", 5), "\x01\x08\t\n\x0b\x0c\r\x1f\x7f", "é, œ, 😀",
      "\xff", "a\xc3", "\xc3\x28", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\xaf", "\x80x\xbf",
      "ok\xe2\x82\xacok\xe2"};
  // Integer limits, negative zero and the smallest subnormal test exact number writing; NaN and
  // infinity have no JSON form and the serializer writes null for them.
  static const json numbers[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::uint64_t>::max(), 0.1, -0.0, 1e300, 5e-324, 3.0, 1e21,
                                 std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  std::function<json(int)> value = [&](int depth) -> json {
    // Past depth 3 only the four scalar cases can be drawn, so containers sit at depths 0 to 3 and
    // the recursion ends.
    switch (next(depth > 3 ? 4 : 6)) {
      case 0: return nullptr;
      case 1: return next(2) == 1;
      case 2: return numbers[next(std::size(numbers))];
      case 3: return strings[next(std::size(strings))];
      case 4: {
        json out = json::array();
        for (std::uint64_t i = 0, n = next(4); i < n; ++i) out.push_back(value(depth + 1));
        return out;
      }
      default: {
        json out = json::object();
        // A key drawn twice overwrites the earlier value, so the object may hold fewer than n
        // members.
        for (std::uint64_t i = 0, n = next(4); i < n; ++i) out[strings[next(std::size(strings))]] = value(depth + 1);
        return out;
      }
    }
  };
  for (int k = 0; k < 2000; ++k) {
    const json params = value(0);
    const std::string method = next(4) == 0 ? strings[next(std::size(strings))] : "listMessages";
    const json ref = {{"id", k}, {"method", method}, {"params", params}};
    // The replace handler writes U+FFFD for invalid bytes; the default handler would throw on
    // them.
    ASSERT_EQ(agent::encode_request(static_cast<std::uint64_t>(k), method, params),
              ref.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
  }
}

// The rows fix the order of the decisions. An unsigned 64-bit integer id makes a reply, even
// beside an "event" key; 1.0, "7" and -1 do not count as ids. In a reply the mere presence of
// "error" means failure: {"id":5,"error":null,"result":1} fails with the general text, and a
// missing "result" reads as null. Without a usable id, an "event" key makes an event, and the rest
// is ignored.
TEST(DecodeLine, Table) {
  enum Kind { reply_ok, reply_err, event, ignored };
  const struct {
    const char* line;
    Kind kind;
    // Compared for replies only.
    std::uint64_t id;
    const char* value;  // result JSON, error text, or the event line
  } cases[] = {
      {R"({"id":3,"result":{"a":1}})", reply_ok, 3, R"({"a":1})"},
      {R"({"id":0})", reply_ok, 0, "null"},
      {R"({"id":18446744073709551615,"result":[]})", reply_ok, 18446744073709551615ULL, "[]"},
      {R"({"id":4,"error":{"message":"boîte introuvable"}})", reply_err, 4, "boîte introuvable"},
      {R"({"id":4,"error":{"message":""}})", reply_err, 4, ""},
      {R"({"id":5,"error":null,"result":1})", reply_err, 5, "erreur de l'agent local"},
      {R"({"id":5,"error":{"code":7}})", reply_err, 5, "erreur de l'agent local"},
      {R"({"id":5,"error":{"message":42}})", reply_err, 5, "erreur de l'agent local"},
      {R"({"id":5,"error":"texte"})", reply_err, 5, "erreur de l'agent local"},
      {R"({"id":6,"event":"x"})", reply_ok, 6, "null"},
      {R"({"id":1.0,"event":"mail-change"})", event, 0, R"({"event":"mail-change","id":1.0})"},
      {R"({"id":"7","event":null})", event, 0, R"({"event":null,"id":"7"})"},
      {R"({"id":-1,"event":{"a":1},"payload":2})", event, 0, R"({"event":{"a":1},"id":-1,"payload":2})"},
      {R"({"id":18446744073709551616,"event":"big"})", event, 0, R"({"event":"big","id":1.8446744073709552e+19})"},
      {R"({"event":"account-status","payload":{"s":"\"); alert(1); (\""}})", event, 0,
       R"({"event":"account-status","payload":{"s":"\"); alert(1); (\""}})"},
      {R"({"id":-1,"result":1})", ignored, 0, ""},
      {R"({"foo":1})", ignored, 0, ""},
      {"[1,2]", ignored, 0, ""},
      {"\"event\"", ignored, 0, ""},
      {"", ignored, 0, ""},
      {"pas du json", ignored, 0, ""},
      {R"({"id":1,"result":)", ignored, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (const agent::AgentLine& got : both_readings(c.line)) {
      switch (c.kind) {
        case reply_ok: {
          const auto* r = std::get_if<agent::Reply>(&got);
          ASSERT_NE(r, nullptr);
          EXPECT_EQ(r->id, c.id);
          ASSERT_TRUE(r->outcome.ok());
          // Compared as values, so spacing and key order do not matter here.
          EXPECT_EQ(json::parse(r->outcome.value().text()), json::parse(c.value));
          break;
        }
        case reply_err: {
          const auto* r = std::get_if<agent::Reply>(&got);
          ASSERT_NE(r, nullptr);
          EXPECT_EQ(r->id, c.id);
          ASSERT_FALSE(r->outcome.ok());
          EXPECT_EQ(r->outcome.error(), c.value);
          break;
        }
        case event: {
          const auto* e = std::get_if<agent::Event>(&got);
          ASSERT_NE(e, nullptr);
          // The dump sorts keys, so "event" comes before "id" whatever the input order. The id
          // 18446744073709551616 is one past the 64-bit range and comes out as the double
          // 1.8446744073709552e+19.
          EXPECT_EQ(e->line.dump(), c.value);
          break;
        }
        case ignored:
          EXPECT_TRUE(std::holds_alternative<agent::Ignored>(got));
          break;
      }
    }
  }
}

TEST(DecodeLine, ResultsKeepTheAgentsOwnText) {
  // Plain replies hand on the result's bytes as they stand; the others give the same values.
  const struct {
    const char* line;
    const char* text;  // the result text expected, or nullptr when only the value is fixed
  } cases[] = {
      {R"({"id":1,"result":{"b":1,"a":"é\u00e9 \ud83d\ude00"}})", R"({"b":1,"a":"é\u00e9 \ud83d\ude00"})"},
      {R"({"result": [ 1 , 2.50 ] , "id":2 })", "[ 1 , 2.50 ]"},
      {R"({"id":3,"result":"a\"b"  })", R"("a\"b")"},
      {R"({"id":4,"result":-0.0e0,"autre":{"x":[]}})", "-0.0e0"},
      {R"({"id":5,"result":true})", "true"},
      {R"({"id":6,"event":"x"})", "null"},
      {R"({"id":7,"result":1,"result":2})", nullptr},
      {R"({"id":8,"result":123456789012345678901234567890})", nullptr},
      {R"({"\u0069d":9,"result":[1]})", "[1]"},
      {R"({"id":10,"result":{"a":1,"a":2}})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (const agent::AgentLine& got : both_readings(c.line)) {
      const auto* r = std::get_if<agent::Reply>(&got);
      ASSERT_NE(r, nullptr);
      ASSERT_TRUE(r->outcome.ok());
      // The rows without a text have a repeated key or a number beyond 64 bits. Their text may be
      // rewritten, but the value must match a full parse, where the last duplicate wins:
      // "result":1 then "result":2 gives 2.
      if (c.text) {
        EXPECT_EQ(r->outcome.value().text(), c.text);
      }
      // Indexing a mutable json adds a missing key as null, which is what the row with id 6 and no
      // result expects.
      EXPECT_EQ(agent::parse_result(r->outcome.value()), json::parse(c.line)["result"]);
    }
  }
}

// Random documents with random spacing: the result's value is the one a full reading gives.
TEST(DecodeLine, RandomResultsGiveTheValuesOfAFullReading) {
  auto next = random_below(0x9e3779b97f4a7c15ULL);
  // Zero to two copies of one blank. The line feed is left out because it ends a line in the
  // protocol.
  auto space = [&]() -> std::string { return std::string(next(3), " \t\r"[next(3)]); };
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    // Past depth 4 only the five scalar cases remain, which bounds the nesting.
    switch (next(depth > 4 ? 5 : 7)) {
      case 0: return "null";
      case 1: return next(2) ? "true" : "false";
      case 2: {
        // Includes both 64-bit integer limits and one number beyond them.
        static const char* numbers[] = {"0", "-1", "42", "3.25", "-1e-7", "1E+300", "18446744073709551615",
                                        "-9223372036854775808", "99999999999999999999999"};
        return numbers[next(9)];
      }
      case 3: {
        // Raw literals keep the backslashes, so the decoder meets the escapes themselves, a
        // surrogate pair among them.
        static const char* strings[] = {R"("")", R"("é")", R"("\u00e9\n")", R"("\"\\\/")", R"("\ud83d\ude00")",
                                        R"("a b")"};
        return strings[next(6)];
      }
      case 4: return "\"k" + std::to_string(next(100)) + "\"";
      case 5: {
        std::string out = "[" + space();
        for (std::uint64_t i = 0, n = next(4); i < n; ++i) out += (i ? "," : "") + space() + value(depth + 1) + space();
        return out + "]";
      }
      default: {
        std::string out = "{" + space();
        for (std::uint64_t i = 0, n = next(4); i < n; ++i) {
          // Up to three members share the names m0 to m2, so repeated keys come up often and the
          // last one must win.
          out += (i ? "," : "") + space() + "\"m" + std::to_string(next(3)) + "\"" + space() + ":" + space() + value(depth + 1);
        }
        return out + "}";
      }
    }
  };
  for (int k = 0; k < 3000; ++k) {
    const std::string result = value(0);
    const std::string line = "{" + space() + "\"id\"" + space() + ":" + space() + std::to_string(k) + "," + space() +
                             "\"result\"" + space() + ":" + space() + result + space() + "}";
    SCOPED_TRACE(line);
    for (const agent::AgentLine& got : both_readings(line)) {
      const auto* r = std::get_if<agent::Reply>(&got);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->id, static_cast<std::uint64_t>(k));
      ASSERT_TRUE(r->outcome.ok());
      EXPECT_EQ(agent::parse_result(r->outcome.value()), json::parse(result));
    }
  }
}

// A decoder that used a stack frame per level could overflow on these. The first text is balanced
// but is an array, so neither reply nor event; the second never closes its million braces.
TEST(DecodeLine, DeepNestingAndHugeLinesDoNotCrash) {
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  EXPECT_TRUE(std::holds_alternative<agent::Ignored>(agent::decode_line(deep)));
  const std::string unbalanced(1'000'000, '{');
  EXPECT_TRUE(std::holds_alternative<agent::Ignored>(agent::decode_line(unbalanced)));
}

}  // namespace
