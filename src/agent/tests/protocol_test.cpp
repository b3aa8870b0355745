#include <gtest/gtest.h>

#include "agent/protocol.hpp"

namespace {

using nlohmann::json;

TEST(EncodeRequest, CompactSortedAtEveryDepth) {
  const json params = json::parse(R"({"b":1,"a":{"d":[{"z":true,"y":null}],"c":"é"},"A":2})");
  EXPECT_EQ(agent::encode_request(1, "getMessages", params),
            "{\"id\":1,\"method\":\"getMessages\",\"params\":{\"A\":2,\"a\":{\"c\":\"é\",\"d\":[{\"y\":null,\"z\":true}]},\"b\":1}}\n");
  EXPECT_EQ(agent::encode_request(18446744073709551615ULL, "m", nullptr),
            "{\"id\":18446744073709551615,\"method\":\"m\",\"params\":null}\n");
  // A string that is not UTF-8 cannot break the line.
  EXPECT_EQ(agent::encode_request(2, "x\xff", json("a\nb\xfe")),
            "{\"id\":2,\"method\":\"x\xEF\xBF\xBD\",\"params\":\"a\\nb\xEF\xBF\xBD\"}\n");
}

TEST(DecodeLine, Table) {
  enum Kind { reply_ok, reply_err, event, ignored };
  const struct {
    const char* line;
    Kind kind;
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
    const agent::AgentLine got = agent::decode_line(c.line);
    switch (c.kind) {
      case reply_ok: {
        const auto* r = std::get_if<agent::Reply>(&got);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->id, c.id);
        ASSERT_TRUE(r->outcome.ok());
        EXPECT_EQ(r->outcome.value(), json::parse(c.value));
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
        EXPECT_EQ(e->line.dump(), c.value);
        break;
      }
      case ignored:
        EXPECT_TRUE(std::holds_alternative<agent::Ignored>(got));
        break;
    }
  }
}

TEST(DecodeLine, DeepNestingAndHugeLinesDoNotCrash) {
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  EXPECT_TRUE(std::holds_alternative<agent::Ignored>(agent::decode_line(deep)));
  const std::string unbalanced(1'000'000, '{');
  EXPECT_TRUE(std::holds_alternative<agent::Ignored>(agent::decode_line(unbalanced)));
}

}  // namespace
