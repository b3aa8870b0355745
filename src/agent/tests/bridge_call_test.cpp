// Calls, replies, events and the end of the agent's output, against the fake agent.
#include <regex>
#include <stdexcept>

#include "fake_agent_fixture.hpp"

namespace agent_test {
namespace {

// Each call takes the next number whatever its method: echo is 1, env is 2, so the last echo line
// carries 3. The input puts b before a and z before y to show that keys are sorted at every depth,
// inside arrays too, and é goes out as itself, not as an escape.
TEST_F(FakeAgent, CallsAreNumberedFromOneAndWrittenCompactWithSortedKeys) {
  // The milestones are marked before start() because the start-up line, expected first in the log,
  // lists them in this order with their times.
  agent::marquer_lancement();
  agent::jalon("construction");
  agent::jalon("greffons");
  start();
  // stop() passes the child's pid to kill_group as the group number, so the group kill reaches the
  // agent's own children only if the two are equal.
  EXPECT_EQ(::getpgid(state_->child), state_->child) << "the agent leads its own process group";

  const auto first = call("echo", json::parse(R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":"é"}})"));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value()["line"], R"({"id":1,"method":"echo","params":{"a":{"c":"é","d":[{"y":2,"z":1}]},"b":1}})");
  const auto second = call("env");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second.value()["dataDir"], (data_dir_ / "agent").string());
  EXPECT_EQ(second.value()["log"], log_path_->string());
  EXPECT_EQ(second.value()["version"], "0.1.205");
  // A call made without params still writes the key, as null.
  const auto third = call("echo");
  EXPECT_EQ(third.value()["line"], R"({"id":3,"method":"echo","params":null})");

  const auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("\\[coque\\] démarrage : construction à \\d+ ms, greffons à \\d+ ms, "
                                                    "agent lancé à \\d+ ms du lancement de la coque ; clé maîtresse "
                                                    "laissée à l'agent")))
      << lines[0];
}

// An error key fails the call even when it is null or comes with a result. An empty message is
// kept as it is, while a missing one gives the general text. A reply with neither error nor result
// succeeds with null.
TEST_F(FakeAgent, ErrorRepliesAndRepliesWithoutResult) {
  start({{"methods",
          {{"message", {{"error", {{"message", "boîte introuvable"}}}}},
           {"vide", {{"error", {{"message", ""}}}}},
           {"nul", {{"error", nullptr}}},
           {"sansMessage", {{"error", {{"code", 3}}}}},
           {"lesDeux", {{"reply", {{"error", {{"message", "non"}}}, {"result", 1}}}}},
           {"sansResultat", {{"reply", json::object()}}},
           {"resultatNul", {{"result", nullptr}}}}}});
  // value is the expected result when ok is true and the expected error text otherwise.
  const struct {
    const char* method;
    bool ok;
    json value;
  } cases[] = {
      {"message", false, "boîte introuvable"},
      {"vide", false, ""},
      {"nul", false, "erreur de l'agent local"},
      {"sansMessage", false, "erreur de l'agent local"},
      {"lesDeux", false, "non"},
      {"sansResultat", true, nullptr},
      {"resultatNul", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const auto r = call(c.method);
    ASSERT_EQ(r.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(r.value(), c.value);
    } else {
      EXPECT_EQ(r.error(), c.value.get<std::string>());
    }
  }
}

// Replies are matched by number, not by arrival: five calls are held while 4 threads make 25 echo
// calls each, 100 in all, over the same pipes.
TEST_F(FakeAgent, OutOfOrderRepliesReachTheirOwnCalls) {
  start({{"methods", {{"lent", {{"hold", true}}}}}});
  std::vector<std::shared_ptr<agent::Slot>> slots;
  for (int i = 0; i < 5; ++i) slots.push_back(begin("lent", {{"n", i}}));
  // Concurrent calls from several threads while those wait.
  std::vector<std::thread> threads;
  // The threads only count exact matches, and the total is checked once they have joined.
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        const auto r = call("echo", {{"t", t}, {"i", i}});
        if (r.ok() && r.value()["params"] == json{{"t", t}, {"i", i}}) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 100);
  // Slot 0 is waited for first but answered last. Matching by arrival would hand it n = 4.
  ASSERT_TRUE(call("release").ok());  // answers the held calls last-first
  for (int i = 0; i < 5; ++i) {
    const auto r = wait(slots[i]);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value()["params"]["n"], i);
  }
  // An answered call must leave the table, otherwise the count logged at the end of the output
  // would be too high.
  EXPECT_EQ(state_->pending->slots.size(), 0u);
}

// A line is an event when it is an object with an event key and its id, if it has one, is not a
// non-negative integer. So id 7 makes a reply that nobody awaits, while 1.0, "8" and -1 leave the
// line an event. The key's presence is enough, even with a null value.
TEST_F(FakeAgent, EventsReachTheSinkWholeAndOtherLinesAreIgnored) {
  start();
  // The payload holds quotes and script-like text, which must arrive as plain data, unchanged.
  const json mail = {{"event", "mail-change"}, {"payload", {{"sujet", "\"); alert(1); (\""}}}};
  const json lines = json::array({
      mail,
      "",
      "pas du json",
      "[1,2]",
      json{{"foo", 1}},
      json{{"id", 424242}, {"result", "personne n'attend"}},
      json{{"id", 7}, {"event", "réponse sans appel, pas un événement"}},
      "{\"id\":1.0,\"event\":\"fraction\"}",
      json{{"id", "8"}, {"event", "id-texte"}},
      json{{"id", -1}, {"event", nullptr}},
      "{\"event\":\"crlf\"}\r",
  });
  const auto r = call("emit", {{"lines", lines}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The reader relays in order, before it reads the reply that follows.
  const auto got = events_.snapshot();
  // Of the eleven lines sent, the mail, the three with odd ids and the one ending in a carriage
  // return get through. The size is asserted first because the indexing below relies on it.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], mail);
  EXPECT_EQ(got[1], json::parse("{\"id\":1.0,\"event\":\"fraction\"}"));
  EXPECT_EQ(got[2], (json{{"id", "8"}, {"event", "id-texte"}}));
  EXPECT_EQ(got[3], (json{{"id", -1}, {"event", nullptr}}));
  EXPECT_EQ(got[4], (json{{"event", "crlf"}}));
  EXPECT_TRUE(call("echo").ok());
}

TEST_F(FakeAgent, TheEndOfOutputFailsEveryWaitingCallAndLaterOnes) {
  start({{"methods", {{"lent", {{"hold", true}}}}}});
  auto a = begin("lent");
  auto b = begin("lent");
  auto c = begin("exit", {{"code", 3}});  // the agent exits without answering
  for (auto* s : {&a, &b, &c}) {
    const auto r = wait(*s);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "agent local arrêté");
  }
  // Read as soon as the waits return, so the reader has to clear this flag before it completes the
  // waiting calls.
  EXPECT_FALSE(state_->running->load());
  const auto later = call("echo");
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error(), "agent local arrêté");
  const auto lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[coque] l'agent local s'est arrêté (flux de réponses fermé) — 3 appel(s) en attente échouent"),
            lines.end());
}

TEST_F(FakeAgent, TheTimeLimitFailsTheCallAndTheLateReplyIsDropped) {
  start({{"methods", {{"lent", {{"hold", true}}}}}});
  auto patient = begin("lent", "patient");  // the default 300 s limit
  agent::CallOptions forever;
  // Adding this to the current time would overflow the clock, so the deadline cannot be a plain
  // sum. The call must wait without end rather than expire at once.
  forever.limit = std::chrono::steady_clock::duration::max();
  auto endless = begin("lent", "sans fin", forever);
  agent::CallOptions quick;
  quick.limit = 100ms;
  // After each round the table is back to two entries: a call that passes its limit is removed,
  // unlike one whose caller merely stops waiting.
  for (int round = 0; round < 2; ++round) {
    const auto r = call("lent", nullptr, quick);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "délai dépassé en attendant l'agent local");
    EXPECT_EQ(state_->pending->slots.size(), 2u) << "only the patient calls still wait";
  }
  ASSERT_TRUE(call("release").ok());  // the late replies find nobody; the patient call gets its own
  const auto got = wait(patient);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value()["params"], "patient");
  EXPECT_EQ(wait(endless).value()["params"], "sans fin");
  // A late reply has a number, so it must not be taken for an event either.
  EXPECT_TRUE(events_.snapshot().empty());
  const auto next = call("echo");
  ASSERT_TRUE(next.ok());
  // Calls that timed out keep their numbers: 1 and 2 are the patient ones, 3 and 4 the quick ones,
  // 5 is release, so this one is 6.
  EXPECT_EQ(next.value()["line"], R"({"id":6,"method":"echo","params":null})");
}

TEST_F(FakeAgent, AnAbandonedCallStaysFiledAndIsCountedAtTheEnd) {
  start({{"methods", {{"lent", {{"hold", true}}}}}});
  // The 50 ms bound only this wait, not the call, which stays filed under its own limit. With the
  // exit call below, that makes the 2 counted in the log. The answered echo has already left the
  // table.
  const auto abandoned = agent::call_wait(*state_, rt_, "lent", nullptr, 50ms);
  EXPECT_FALSE(abandoned.has_value());
  EXPECT_EQ(state_->pending->slots.size(), 1u);
  const auto answered = agent::call_wait(*state_, rt_, "echo", 1, 30s);
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ((*answered).value()["params"], 1);
  const auto gone = begin("exit");
  EXPECT_EQ(wait(gone).error(), "agent local arrêté");
  const auto lines = log_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[coque] l'agent local s'est arrêté (flux de réponses fermé) — 2 appel(s) en attente échouent"),
            lines.end());
}

TEST_F(FakeAgent, LongLinesBothWays) {
  start();
  // The odd 17 bytes keep the length off any round buffer size, so the line has to be pieced
  // together from uneven reads.
  const std::string big(3 * 1024 * 1024 + 17, 'B');
  const auto r = call("echo", {{"piece", big}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value()["params"]["piece"], big);
  // A 2 MiB event line and a deeply nested one, then normal traffic.
  const json deep = {{"repeat", "["}, {"times", 100000}};
  const json gros = {{"event", "gros"}, {"payload", std::string(2 << 20, 'e')}};
  // The nested line goes first, so receiving the big event proves that the reader survived it. Its
  // 100000 brackets are never closed, so it is not valid JSON and gives no event.
  const auto e = call("emit", {{"lines", json::array({deep, gros})}});
  ASSERT_TRUE(e.ok()) << e.error();
  const auto got = events_.snapshot();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["payload"].get<std::string>().size(), 2u << 20);
}

TEST_F(FakeAgent, ALineThatIsNotUtf8EndsTheReading) {
  start({{"methods", {{"lent", {{"hold", true}}}}}});
  auto waiting = begin("lent");
  // Sent as hex because JSON text cannot carry a lone ff byte. Unlike a line that is merely not
  // JSON, which is skipped, this one stops the reader, so the emit call's own reply is never read.
  auto bad = begin("emit", {{"lines", {json{{"hex", "7b226576656e74223a2278ff227d"}}}}});  // {"event":"x\xff"}
  EXPECT_EQ(wait(waiting).error(), "agent local arrêté");
  EXPECT_EQ(wait(bad).error(), "agent local arrêté");
  EXPECT_TRUE(events_.snapshot().empty());
  EXPECT_FALSE(state_->running->load());
}

TEST_F(FakeAgent, AWriteToAnAgentThatDoesNotReadIsBoundedByTheCallLimit) {
  start({{"onEof", "ignore"}});
  ASSERT_TRUE(call("stopReading").ok());
  agent::CallOptions quick;
  quick.limit = 300ms;
  // Far more than the pipe holds.
  const auto r = call("echo", std::string(8 << 20, 'x'), quick);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("écriture vers l'agent local impossible : ")) << r.error();
  // The next writer is bounded too, and the stop is not held up by the stuck input.
  const auto again = call("echo", nullptr, quick);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().starts_with("écriture vers l'agent local impossible : ")) << again.error();
  // A write blocked at the moment of the stop ends with the stop.
  std::shared_ptr<agent::Slot> blocked;
  // The write blocks its caller, hence the thread. blocked is read only after the join.
  std::thread writer([&] { blocked = begin("echo", std::string(1 << 20, 'y')); });
  std::this_thread::sleep_for(100ms);
  agent::stop(state_.get());
  writer.join();
  EXPECT_EQ(wait(blocked).error(), "agent local arrêté");
}

}  // namespace
}  // namespace agent_test

namespace agent_test {
namespace {

TEST_F(FakeAgent, ALineQueuedBehindAStuckWriteFailsAtItsOwnLimit) {
  start({{"onEof", "ignore"}});
  ASSERT_TRUE(call("stopReading").ok());
  // The first caller writes, and stays held: far more than the pipe holds, with a long limit.
  agent::CallOptions patient;
  patient.limit = 60s;
  // The slot is made here, not by begin(), so that the test can look at it while agent_call is
  // still blocked in the other thread.
  auto stuck = agent::Slot::make();
  std::thread writer([&] {
    agent::agent_call(*state_, rt_, "echo", std::string(8 << 20, 'x'), [stuck](agent::Outcome r) { stuck->fulfil(std::move(r)); },
                      patient);
  });
  // The flag can be seen as true only because the writer lets go of stdin_m while its write is
  // under way.
  const auto writing = [&] {
    std::lock_guard lock(state_->stdin_m);
    return state_->stdin_writing;
  };
  // Polls for up to 10 s (2000 times 5 ms). Without this the short line could be written before
  // the big one and would not queue at all.
  for (int i = 0; i < 2000 && !writing(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(writing());
  // The second line waits behind it and fails once its own short limit has passed, while the
  // first write goes on.
  agent::CallOptions quick;
  quick.limit = 200ms;
  const auto queued = call("echo", "petit", quick);
  EXPECT_FALSE(queued.ok());
  if (!queued.ok()) {
    EXPECT_TRUE(queued.error().starts_with("écriture vers l'agent local impossible : ")) << queued.error();
  }
  EXPECT_FALSE(stuck->filled());
  // The stop ends the held write.
  agent::stop(state_.get());
  writer.join();
  EXPECT_EQ(wait(stuck).error(), "agent local arrêté");
}

TEST_F(FakeAgent, ACompletionThatThrowsDoesNotCostTheOthersTheirAnswer) {
  start({{"methods", {{"lent", {{"hold", true}}}}}});
  std::vector<std::shared_ptr<agent::Slot>> slots;
  for (int i = 0; i < 6; ++i) {
    auto slot = agent::Slot::make();
    // Calls 0, 2 and 4 throw after filling their slot, so all six can be checked. An exception
    // that escaped would keep the answers behind it from their calls.
    agent::agent_call(*state_, rt_, "lent", i, [slot, i](agent::Outcome r) {
      slot->fulfil(std::move(r));
      if (i % 2 == 0) throw std::runtime_error("complétion en échec");
    });
    slots.push_back(slot);
  }
  ASSERT_TRUE(call("release").ok());  // all six answers arrive together
  for (int i = 0; i < 6; ++i) {
    const auto r = wait(slots[i]);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value()["params"], i);
  }
}

}  // namespace
}  // namespace agent_test

namespace agent_test {
namespace {

TEST_F(FakeAgent, ABigAnswerParsedAsideStillCompletesItsCallWhenTheAgentEndsRightAfter) {
  // The first call (number 1) is answered by one big line, then the agent exits.
  const std::string big(400 * 1024, 'g');
  // The replies carry fixed numbers, so gros must be the first call made and fin the second.
  const json script = {{"methods", {{"gros", {{"lines", json::array({json{{"id", 1}, {"result", big}}})}}},
                                    {"fin", {{"lines", json::array({R"({"id":2,"result":"petit"})"})}, {"exit", 0}}}}}};
  const auto file = root_ / "script.json";
  std::ofstream(file) << script.dump();
  ::setenv("FAKE_AGENT_SCRIPT", file.c_str(), 1);
  state_ = agent::start(options());
  ASSERT_EQ(state_->start_error, "");
  auto first = begin("gros");
  const auto small = call("fin");
  ASSERT_TRUE(small.ok()) << small.error();
  EXPECT_EQ(small.value(), "petit");
  // The end of the output may be seen while the big line is still being parsed. The call must then
  // get its answer, not the stopped error.
  const auto r = wait(first);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), big);
}

}  // namespace
}  // namespace agent_test

namespace agent_test {
namespace {

// Bytes already in the pipe cannot be taken back. If the next line started right after them, the
// two would merge into one unreadable line.
TEST_F(FakeAgent, ALineCutShortByItsLimitIsFinishedBeforeTheNextOne) {
  start();
  ASSERT_TRUE(call("pauseReading", {{"ms", 600}}).ok());
  agent::CallOptions quick;
  quick.limit = 150ms;
  const std::string big(1 << 20, 'z');
  const auto cut = call("echo", big, quick);
  ASSERT_FALSE(cut.ok());
  EXPECT_TRUE(cut.error().starts_with("écriture vers l'agent local impossible : ")) << cut.error();
  // Once the agent reads again, the rest of the cut line goes first and the next line is whole.
  const auto next = call("echo", "après");
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_EQ(next.value()["line"], R"({"id":3,"method":"echo","params":"après"})");
  EXPECT_TRUE(state_->running->load());
}

}  // namespace
}  // namespace agent_test
