// Catalogue, missing models and the verified, resumable download, against the real test engine and
// a loopback HTTP server of the test's own (one behaviour per URL prefix).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "dictation_models/dictation_models.hpp"
#include "update_fixture.hpp"

namespace fs = std::filesystem;
using dictation_models::Catalog;
using nlohmann::json;

namespace {

// Right in form only; parse_catalog does not look at the files, so no real digest is needed.
const std::string kDigest(64, 'a');

// `octets` is pasted in without quotes, so a case can pass -1, 1.0 or a quoted string as the JSON
// value.
std::string entry(const std::string& fichier, const std::string& sha, const std::string& octets) {
  return "{\"fichier\":\"" + fichier + "\",\"sha256\":\"" + sha + "\",\"octets\":" + octets + "}";
}
std::string catalogue(const std::string& dossier, const std::string& entries) {
  return "{\"dossier\":\"" + dossier + "\",\"modeles\":[" + entries + "]}";
}

// Limits are tried from both sides: names of 64 and 65 characters, digests of 63 and 65, sizes of
// 536870912 and 536870913. The closing rows concern structure: text after the object, repeated
// keys at the top or inside an entry, unknown keys (accepted), no dossier, and an array instead of
// an object.
TEST(Catalogue, AcceptanceRules) {
  const std::string good = entry("ggml-base-q5_1.bin", kDigest, "7");
  const std::vector<std::pair<std::string, bool>> cases = {
      {catalogue("/m", good), true},
      {"  " + catalogue("/m", good) + "\n", true},
      {catalogue("m", good), false},
      {catalogue("/m", ""), false},
      {catalogue("/m", entry(std::string(64, 'a'), kDigest, "1")), true},
      {catalogue("/m", entry(std::string(65, 'a'), kDigest, "1")), false},
      {catalogue("/m", entry(".cache", kDigest, "1")), false},
      {catalogue("/m", entry("a/b", kDigest, "1")), false},
      {catalogue("/m", entry("a b", kDigest, "1")), false},
      {catalogue("/m", entry("a", std::string(64, 'A'), "1")), false},
      {catalogue("/m", entry("a", std::string(63, 'a'), "1")), false},
      {catalogue("/m", entry("a", std::string(65, 'a'), "1")), false},
      {catalogue("/m", entry("a", kDigest, "0")), false},
      {catalogue("/m", entry("a", kDigest, "536870912")), true},
      {catalogue("/m", entry("a", kDigest, "536870913")), false},
      {catalogue("/m", entry("a", kDigest, "-1")), false},
      {catalogue("/m", entry("a", kDigest, "1.0")), false},
      {catalogue("/m", entry("a", kDigest, "\"1\"")), false},
      {catalogue("/m", good) + " {}", false},
      {"{\"dossier\":\"/m\",\"dossier\":\"/n\",\"modeles\":[" + good + "]}", false},
      {"{\"dossier\":\"/m\",\"modeles\":[{\"fichier\":\"a\",\"fichier\":\"b\",\"sha256\":\"" + kDigest +
           "\",\"octets\":1}]}", false},
      {"{\"dossier\":\"/m\",\"x\":1,\"modeles\":[{\"fichier\":\"a\",\"y\":[],\"sha256\":\"" + kDigest +
           "\",\"octets\":1}]}", true},
      {"{\"modeles\":[" + good + "]}", false},
      {"[]", false},
  };
  for (const auto& [text, accepted] : cases) {
    EXPECT_EQ(dictation_models::parse_catalog(text).has_value(), accepted) << text;
  }
}

// The rows fix how strict the reading is: one leading plus sign passes but two do not, the unit is
// case-sensitive, and extra spaces are refused. 18446744073709551615 is the largest 64-bit value;
// one more is refused instead of wrapping to 0.
TEST(Catalogue, ContentRangeReading) {
  using dictation_models::ByteRange;
  const std::vector<std::pair<std::string, std::optional<ByteRange>>> cases = {
      {"bytes 100-199/200", ByteRange{100, 199, 200}},
      {"bytes +5-6/+7", ByteRange{5, 6, 7}},
      {"bytes 9-1/3", ByteRange{9, 1, 3}},  // no order checked here
      {"bytes */200", std::nullopt},
      {"bytes 100-199/*", std::nullopt},
      {"Bytes 1-2/3", std::nullopt},
      {"bytes  1-2/3", std::nullopt},
      {"bytes 1-2/3 ", std::nullopt},
      {"bytes 1-2", std::nullopt},
      {"bytes 12", std::nullopt},
      {"bytes ++1-2/3", std::nullopt},
      {"bytes 1-2/18446744073709551616", std::nullopt},
      {"bytes 1-2/18446744073709551615", ByteRange{1, 2, UINT64_MAX}},
      {"bytes 1-2/3\x01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, want] : cases) {
    // The lowercase header name also checks that the lookup ignores case.
    const auto got = dictation_models::content_range({{"content-range", value}});
    ASSERT_EQ(got.has_value(), want.has_value()) << value;
    if (got) { EXPECT_TRUE(got->first == want->first && got->last == want->last && got->complete == want->complete); }
  }
  // With the header sent twice, the first one counts: 0-2, not 1-2.
  const auto first = dictation_models::content_range(
      {{"Content-Length", "3"}, {"Content-Range", "bytes 0-2/3"}, {"Content-Range", "bytes 1-2/3"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first, 0u);
  EXPECT_FALSE(dictation_models::content_range({{"Content-Length", "3"}}));
}

// One test's world: a model directory, the test engine that reports it, a loopback server.
class ModelInstall : public ::testing::Test {
 protected:
  // The process id in the path keeps test processes running side by side apart. The variable must
  // be set before catalog_of runs, because the engine takes its model directory from it. dir_
  // itself is not created, so a test starts with both models missing and total_ bytes to fetch.
  void SetUp() override {
    tmp_ = fs::temp_directory_path() / ("dictation-models-" + std::to_string(::getpid()));
    fs::remove_all(tmp_);
    fs::create_directories(tmp_);
    dir_ = tmp_ / "donnees" / "dictee";
    setenv("QUILLANE_DICTEE_MODELES", dir_.c_str(), 1);
    use_engine(fs::path(DICTEE_ESSAI));
    auto c = dictation_models::catalog_of(fs::path(DICTEE_ESSAI) / dictation::ENGINE_RESOURCE);
    ASSERT_TRUE(c);
    catalog_ = *c;
    for (const auto& m : catalog_.modeles) total_ += m.octets;
  }
  // The servers are ended and reaped before the tree goes, since their log lies in it.
  void TearDown() override {
    for (const pid_t pid : servers_) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(tmp_);
  }

  // Both callbacks outlive this call, so the root is captured by value. on_event_ runs with m_
  // held: a hook that calls events(), or that causes another event on the same thread, would block
  // forever.
  void use_engine(const fs::path& root) {
    app_.resolve_resource = [root](const std::string& rel) -> std::optional<fs::path> { return root / rel; };
    app_.emit = [this](const std::string& event, const json& payload) {
      EXPECT_EQ(event, "quillane://dictation-models");
      std::lock_guard lock(m_);
      events_.push_back(payload);
      if (on_event_) on_event_();
    };
  }

  void start_server() { port_ = spawn_server({}); }
  // Starts a server (HTTPS when given a certificate and its key) and answers its port, 0 on failure.
  int spawn_server(const std::vector<std::string>& tls) {
    int out[2];
    if (pipe(out) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
      // The server's standard output becomes the pipe, through which it announces its port.
      dup2(out[1], 1);
      close(out[0]);
      // These strings must live until execv, as argv holds bare pointers into them.
      const std::string models = (fs::path(DICTEE_ESSAI) / "modeles").string(), log = log_path().string();
      std::vector<const char*> argv = {PYTHON3, MODEL_SERVER, models.c_str(), log.c_str()};
      for (const auto& a : tls) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(PYTHON3, const_cast<char* const*>(argv.data()));
      // Reached when execv fails. _exit skips the exit handlers and the buffered output inherited
      // from the test process.
      _exit(127);
    }
    servers_.push_back(pid);
    // Without this the parent would hold a write end itself, and a server that died early would
    // leave the read below waiting instead of ending it.
    close(out[1]);
    char buf[32] = {};
    std::size_t got = 0;
    // Reads byte by byte up to the newline, since the server keeps its output open and end of file
    // may not come. "4321\n" gives 4321; a server that ends without a word leaves the zeroed
    // buffer empty, which gives 0.
    while (got < sizeof buf - 1) {
      const ssize_t n = read(out[0], buf + got, 1);
      if (n <= 0 || buf[got] == '\n') break;
      got += static_cast<std::size_t>(n);
    }
    close(out[0]);
    return std::atoi(buf);
  }
  fs::path log_path() const { return tmp_ / "requetes.log"; }
  // One line per request: path, range, User-Agent, with "-" for a header that was not sent. A log
  // that does not exist yet reads as no requests.
  std::vector<std::string> requests() const {
    std::ifstream in(log_path());
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The server starts at the first use and is then shared by the whole test. The behaviour is the
  // first segment of the path, so one server plays every role. https_only is false because this
  // server speaks plain HTTP.
  dictation_models::InstallOptions options(const std::string& behaviour) {
    if (port_ == 0) start_server();
    EXPECT_GT(port_, 0);
    return {"http://127.0.0.1:" + std::to_string(port_) + "/" + behaviour + "/models/", false, {}};
  }
  support::Status install(const std::string& behaviour) { return dictation_models::install_for(app_, options(behaviour)); }

  // These two rely on the catalogue's order, which CatalogueOfTheEngine checks by file name.
  const dictation_models::Model& vad() const { return catalog_.modeles[0]; }
  const dictation_models::Model& speech() const { return catalog_.modeles[1]; }
  fs::path source(const dictation_models::Model& m) const { return fs::path(DICTEE_ESSAI) / "modeles" / m.fichier; }
  // Writes the first `bytes` bytes of the genuine model under any name. With `flip`, the middle
  // byte is XORed with 0x55, which always changes it: the size stays right and the digest goes
  // wrong.
  void put(const dictation_models::Model& m, const std::string& name, std::size_t bytes, bool flip = false) {
    fs::create_directories(dir_);
    std::ifstream in(source(m), std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    if (flip) data[bytes / 2] = static_cast<char>(data[bytes / 2] ^ 0x55);
    std::ofstream(dir_ / name, std::ios::binary) << data;
  }
  void put_both() {
    put(vad(), vad().fichier, vad().octets);
    put(speech(), speech().fichier, speech().octets);
  }
  // A copy made under the lock, so the caller can walk it without holding m_.
  std::vector<json> events() {
    std::lock_guard lock(m_);
    return events_;
  }
  json progress(std::uint64_t r, std::uint64_t t) { return {{"recus", r}, {"total", t}}; }
  // missing() hashes the files, so this checks their contents and not just their presence.
  void expect_installed() {
    EXPECT_TRUE(dictation_models::missing(catalog_).empty());
    for (const auto& m : catalog_.modeles) EXPECT_FALSE(fs::exists(dir_ / (m.fichier + ".partiel")));
  }

  fs::path tmp_, dir_;
  Catalog catalog_;
  std::uint64_t total_ = 0;
  dictation::App app_;
  std::vector<pid_t> servers_;
  // 0 means that no plain HTTP server has been started; the TLS servers are kept out of this
  // field.
  int port_ = 0;
  std::mutex m_;
  std::vector<json> events_;
  std::function<void()> on_event_;
};

TEST_F(ModelInstall, CatalogueOfTheEngine) {
  EXPECT_EQ(catalog_.dossier, dir_.string());
  ASSERT_EQ(catalog_.modeles.size(), 2u);
  EXPECT_EQ(vad().fichier, "ggml-silero-v6.2.0.bin");
  EXPECT_EQ(vad().octets, 885098u);
  EXPECT_EQ(speech().fichier, "ggml-base-q5_1.bin");
  EXPECT_EQ(speech().octets, fs::file_size(source(speech())));
  const auto engine = fs::path(DICTEE_ESSAI) / dictation::ENGINE_RESOURCE;
  // A relative directory gives no catalogue: parse_catalog insists on a leading slash.
  setenv("QUILLANE_DICTEE_MODELES", "relatif/dictee", 1);
  EXPECT_FALSE(dictation_models::catalog_of(engine));
  // SetUp sets this variable again for the next test.
  unsetenv("QUILLANE_DICTEE_MODELES");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(dictation_models::catalog_of(engine));  // the engine exits 1 with {"erreur":"modele"}
  // A program that does not exist gives nothing, like one that fails.
  EXPECT_FALSE(dictation_models::catalog_of(tmp_ / "absent"));
}

TEST_F(ModelInstall, MissingAndRemainingBytes) {
  using dictation_models::missing;
  using dictation_models::remaining_bytes;
  EXPECT_EQ(missing(catalog_).size(), 2u);
  EXPECT_EQ(remaining_bytes(catalog_), total_);
  put_both();
  EXPECT_TRUE(missing(catalog_).empty());
  EXPECT_EQ(remaining_bytes(catalog_), 0u);

  // The voice model stays in place from here on, so the remaining bytes concern the speech model
  // alone.
  const std::uint64_t s = speech().octets;
  struct Case {
    std::string what;
    std::function<void()> arrange;
    std::uint64_t remaining;
  };
  const std::string model = speech().fichier, partial = model + ".partiel";
  const std::vector<Case> cases = {
      {"one byte changed", [&] { put(speech(), model, s, true); }, s},
      {"one byte short", [&] { put(speech(), model, s - 1); }, s},
      {"one byte too long", [&] { put(speech(), model, s); std::ofstream(dir_ / model, std::ios::app) << "x"; }, s},
      {"absent, partial of 1000", [&] { fs::remove(dir_ / model); put(speech(), partial, 1000); }, s - 1000},
      {"partial as large as the model", [&] { fs::remove(dir_ / model); put(speech(), partial, s); }, s},
      {"partial is a link", [&] { fs::remove(dir_ / model); put(speech(), "ailleurs", 1000);
                                  fs::create_symlink(dir_ / "ailleurs", dir_ / partial); }, s},
      {"model is a link to a good file", [&] { put(speech(), "vrai", s); fs::create_symlink(dir_ / "vrai", dir_ / model); }, 0},
  };
  for (const auto& c : cases) {
    // Removing a link leaves its target alone; both names must be free, or the next case would
    // inherit the state of the last.
    fs::remove(dir_ / model);
    fs::remove(dir_ / partial);
    c.arrange();
    EXPECT_EQ(remaining_bytes(catalog_), c.remaining) << c.what;
  }
}

TEST_F(ModelInstall, MissingCommandAnswersACountOrNull) {
  runtime::Runtime rt(2, 2);
  auto ask = [&] {
    // The slot is shared with the callback, so it stays valid even if the answer comes after the
    // wait has ended.
    auto slot = runtime::OneShot<json>::make();
    dictation_models::dictation_models_missing(app_, rt, [slot](json v) { slot->fulfil(v); });
    // A timeout yields a text that no expectation contains, so it shows up as a mismatch.
    return slot->wait_for(std::chrono::seconds(120)).value_or("pas de réponse");
  };
  EXPECT_EQ(ask(), json(total_));
  put_both();
  EXPECT_EQ(ask(), json(nullptr));
  fs::remove(dir_ / vad().fichier);
  EXPECT_EQ(ask(), json(vad().octets));
  // No engine lies under this root, so the reply comes on the calling thread, before the wait
  // begins; the slot has to keep it.
  use_engine(tmp_ / "vide");
  EXPECT_EQ(ask(), json(nullptr));
  rt.shutdown();
}

TEST_F(ModelInstall, FreshInstallationThenNothingToDo) {
  fs::create_directories(dir_);
  // A directory that already exists with wider rights shows that the mode is set each time, not
  // just at creation.
  fs::permissions(dir_, fs::perms(0755));
  ASSERT_TRUE(install("ok").ok());
  expect_installed();
  EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all, fs::perms(0700));
  const auto ev = events();
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(ev.front(), progress(0, total_));
  EXPECT_EQ(ev.back(), progress(total_, total_));
  // Percentages run from 0 to 100, one event at most for each: 101.
  EXPECT_LE(ev.size(), 101u);
  // Growth is strict, so neither a repeated event nor a step back passes.
  for (std::size_t i = 1; i < ev.size(); ++i) EXPECT_GT(ev[i]["recus"], ev[i - 1]["recus"]);
  auto log = requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "/ok/models/" + vad().fichier + " - -");  // no range, no User-Agent
  EXPECT_EQ(log[1], "/ok/models/" + speech().fichier + " - -");

  events_.clear();
  ASSERT_TRUE(install("ok").ok());
  // Nothing is missing, so the total is 0, which the reporter counts as 100 percent and sends
  // once.
  EXPECT_EQ(events(), std::vector<json>{progress(0, 0)});
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(ModelInstall, ResumptionFromAPartialFile) {
  struct Case {
    std::string behaviour;
    // When the answer to the ranged request is refused as "empreinte", install drops the partial
    // and asks again without a range. A server that answers 200 needs no second request: the file
    // is truncated and filled from that same answer.
    bool restarts;  // a second request from the first byte follows the resumed one
  };
  // A good range; a server that ignores it (200); ranges that do not fit; a refused range.
  const std::vector<Case> cases = {{"ok", false},         {"plus", false},      {"plein", false},
                                   {"debut-faux", true},  {"etoile", true},     {"sans-plage", true},
                                   {"majuscule", true},   {"refus", true}};
  const std::uint64_t k = 4096;
  for (const auto& c : cases) {
    put_both();
    // Only the speech model is left to fetch, so the log and the events below speak of one file.
    fs::remove(dir_ / speech().fichier);
    put(speech(), speech().fichier + ".partiel", k);
    fs::remove(log_path());
    events_.clear();
    ASSERT_TRUE(install(c.behaviour).ok()) << c.behaviour;
    expect_installed();
    const auto log = requests();
    ASSERT_EQ(log.size(), c.restarts ? 2u : 1u) << c.behaviour;
    EXPECT_EQ(log[0], "/" + c.behaviour + "/models/" + speech().fichier + " bytes=4096- -");
    if (c.restarts) { EXPECT_EQ(log[1], "/" + c.behaviour + "/models/" + speech().fichier + " - -"); }
    const auto ev = events();
    // The count starts at 0 although 4096 bytes are kept, because install reports before it looks
    // at the partial file.
    EXPECT_EQ(ev.front(), progress(0, speech().octets));
    EXPECT_EQ(ev.back(), progress(speech().octets, speech().octets));
  }
}

// The altered byte lies at 25000, inside the kept prefix. Range and byte count both fit, so
// nothing but the digest can tell, and it does so after the resumed transfer. Hence two requests:
// the resumed one and the fresh one.
TEST_F(ModelInstall, CorruptPrefixIsFetchedAgain) {
  put(vad(), vad().fichier, vad().octets);
  put(speech(), speech().fichier + ".partiel", 50000, true);
  ASSERT_TRUE(install("ok").ok());
  expect_installed();
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(ModelInstall, FailuresAndWhatStays) {
  struct Case {
    std::string behaviour;
    std::string code;
    // Not simply a matter of the code: the first two rows end as "reseau" with no file, because
    // the head is refused before the partial is opened.
    bool partial_stays;
  };
  const std::vector<Case> cases = {
      {"redirection", "reseau", false},         // not followed
      {"partiel-sans-demande", "reseau", false},  // 206 to a request without a range
      {"longueur", "empreinte", false},         // Content-Length other than the size
      {"long", "empreinte", false},             // more bytes than the model
      {"court", "reseau", true},                // clean end after half the file
      {"coupe", "reseau", true},                // connection broken midway
      {"altere", "empreinte", false},           // another digest
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    // With the voice model in place, the failure and what it leaves concern the speech model
    // alone.
    put(vad(), vad().fichier, vad().octets);
    auto r = install(c.behaviour);
    ASSERT_FALSE(r.ok()) << c.behaviour;
    EXPECT_EQ(r.error(), c.code) << c.behaviour;
    EXPECT_FALSE(fs::exists(dir_ / speech().fichier)) << c.behaviour;
    const fs::path partial = dir_ / (speech().fichier + ".partiel");
    EXPECT_EQ(fs::exists(partial), c.partial_stays) << c.behaviour;
    // The kept size is exactly what arrived, which the next installation uses as its offset.
    if (c.partial_stays) { EXPECT_EQ(fs::file_size(partial), speech().octets / 2); }
  }
  // A kept half is resumed by the next installation.
  ASSERT_EQ(install("court").error(), "reseau");
  // Clears the log so that the one line expected below is the resumed request.
  fs::remove(log_path());
  ASSERT_TRUE(install("ok").ok());
  expect_installed();
  EXPECT_EQ(requests(), std::vector<std::string>{"/ok/models/" + speech().fichier + " bytes=" +
                                                 std::to_string(speech().octets / 2) + "- -"});
}

// The models are fetched in catalogue order, and the first is renamed into place before the second
// is asked for. The second ends as "empreinte", which removes its partial, so the later request
// carries no range. A chunked answer has no Content-Length, so the byte count and the digest alone
// judge it.
TEST_F(ModelInstall, ChunkedBodyAndASecondModelFailing) {
  auto r = install("altere");  // only the speech model is served damaged
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "empreinte");
  EXPECT_EQ(dictation_models::missing(catalog_).size(), 1u);  // the first one stays installed
  fs::remove(log_path());
  ASSERT_TRUE(install("morceaux").ok());
  expect_installed();
  EXPECT_EQ(requests(), std::vector<std::string>{"/morceaux/models/" + speech().fichier + " - -"});
}

TEST_F(ModelInstall, OneInstallationAtATime) {
  support::Status second;
  bool asked = false;
  on_event_ = [&] {
    // One attempt is enough; later events pass through.
    if (asked) return;
    asked = true;
    // Runs inside the first installation's event callback, on the same thread and with m_ held. It
    // must be refused before it sends an event of its own, or the test would hang on that lock.
    second = dictation_models::install_for(app_, options("ok"));  // while the first one runs
  };
  ASSERT_TRUE(install("ok").ok());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "en-cours");
  on_event_ = nullptr;
  // Shows that the refused call and the finished one together leave the flag clear.
  EXPECT_TRUE(install("ok").ok());  // the flag is clear again
}

TEST_F(ModelInstall, UnavailableDiskAndRefusals) {
  auto opts = options("ok");
  opts.https_only = true;  // what the command uses: a plain http URL is refused without a request
  auto r = dictation_models::install_for(app_, opts);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "reseau");
  // The scheme is refused before anything is sent.
  EXPECT_TRUE(requests().empty());

  // This directory does not exist, so the engine's path resolves but its metadata cannot be read.
  use_engine(tmp_ / "vide");
  r = install("ok");
  EXPECT_EQ(r.error(), "indisponible");
  use_engine(fs::path(DICTEE_ESSAI));
  // The engine is found again, but its catalogue is not accepted; the page gets the same code in
  // both cases.
  setenv("QUILLANE_DICTEE_MODELES", "relatif", 1);
  EXPECT_EQ(install("ok").error(), "indisponible");
  setenv("QUILLANE_DICTEE_MODELES", dir_.c_str(), 1);

  fs::create_directories(dir_.parent_path());
  fs::remove_all(dir_);
  events_.clear();
  std::ofstream(dir_) << "un fichier";  // where the directory should be
  EXPECT_EQ(install("ok").error(), "disque");
  // The directory is made before the first progress report, so this failure sends no event at all.
  EXPECT_TRUE(events().empty());
  fs::remove(dir_);

  // An engine that reports the catalogue but not its readiness.
  const fs::path root = tmp_ / "racine";
  fs::create_directories(root / "resources/agent/bin");
  const fs::path wrapper = root / dictation::ENGINE_RESOURCE;
  // The wrapper answers --verifier with a failure and hands every other argument to the real
  // engine. The catalogue is thus read and the files are downloaded, and only the closing
  // readiness check fails.
  std::ofstream(wrapper) << "#!/bin/sh\n[ \"$1\" = --verifier ] && { echo '{\"erreur\":\"modele\"}'; exit 1; }\nexec '"
                         << (fs::path(DICTEE_ESSAI) / dictation::ENGINE_RESOURCE).string() << "' \"$@\"\n";
  fs::permissions(wrapper, fs::perms(0755));
  use_engine(root);
  EXPECT_EQ(install("ok").error(), "modele");
  expect_installed();  // the downloaded files stay
}

TEST_F(ModelInstall, DiskFullDuringTheDownload) {
  // The kernel refuses writes beyond this size in this test's process, as on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  // Started before the limit is set, because a child process inherits it and the server writes a
  // log of its own.
  start_server();
  rlimit unlimited{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  // 200000 is below the 885098 bytes of the first model, so the write fails midway through it.
  // Only the soft limit is lowered; keeping the hard one is what allows it to be raised again.
  rlimit limit{200000, unlimited.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // With the signal ignored, a write beyond the limit returns an error instead of ending the
  // process, and download turns that into "disque".
  auto r = install("ok");
  setrlimit(RLIMIT_FSIZE, &unlimited);  // later tests of the same process write freely again
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "disque");
  // Unlike after "reseau", nothing is kept for a resumption.
  EXPECT_FALSE(fs::exists(dir_ / (vad().fichier + ".partiel")));
  EXPECT_FALSE(fs::exists(dir_ / vad().fichier));
}

// The client over TLS: a certificate authority made here, given as the CA file, is trusted; the
// system's store, another authority or a certificate for another host are refused as "reseau"
// before any request reaches the server.
TEST_F(ModelInstall, TlsWithTheTestAuthorityOnly) {
  const fs::path pki = tmp_ / "pki";
  fs::create_directories(pki);
  // Runs in the pki directory, so the commands can use bare file names. True means exit status 0;
  // the output is thrown away.
  auto sh = [&](const std::string& command) {
    return std::system(("cd '" + pki.string() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
  };
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";
  auto authority = [&](const std::string& name) {
    return sh("openssl req -x509 " + ec + " -keyout " + name + ".key -out " + name + ".pem -days 2 -subj /CN=" +
              name + " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
  };
  // Signs with ac.pem and ac.key, so the authority "ac" must exist first. The host goes into
  // subjectAltName, the field the client's host check goes by.
  auto server_cert = [&](const std::string& name, const std::string& san) {
    std::ofstream(pki / (name + ".ext")) << "subjectAltName=" << san << "\n";
    return sh("openssl req " + ec + " -keyout " + name + ".key -out " + name + ".csr -subj /CN=" + name) &&
           sh("openssl x509 -req -in " + name + ".csr -CA ac.pem -CAkey ac.key -CAcreateserial -days 2 -out " + name +
              ".pem -extfile " + name + ".ext");
  };
  ASSERT_TRUE(authority("ac") && authority("autre-ac"));
  // The second certificate comes from the trusted authority but names another host, which
  // separates the host check from the chain check.
  ASSERT_TRUE(server_cert("serveur", "IP:127.0.0.1") && server_cert("ailleurs", "DNS:ailleurs.invalid"));
  // Each certificate gets a server of its own; TearDown ends them with the others.
  auto serve = [&](const std::string& cert) {
    const int port = spawn_server({(pki / (cert + ".pem")).string(), (pki / (cert + ".key")).string()});
    EXPECT_GT(port, 0);
    return "https://127.0.0.1:" + std::to_string(port) + "/ok/models/";
  };
  const std::string good = serve("serveur"), other_host = serve("ailleurs");
  const std::string ac = (pki / "ac.pem").string();

  struct Case {
    std::string what, base_url, ca_file, code;  // an empty code: installed
  };
  // The accepted case stands last on purpose: the files and the log it leaves are what the checks
  // after the loop look at.
  const std::vector<Case> cases = {
      {"system store", good, "", "reseau"},
      {"another authority", good, (pki / "autre-ac.pem").string(), "reseau"},
      {"certificate for another host", other_host, ac, "reseau"},
      {"the test authority", good, ac, ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    // All servers share one log, so it is cleared to show the requests of the current case.
    fs::remove(log_path());
    const auto r = dictation_models::install_for(app_, {c.base_url, true, c.ca_file});
    // Success is mapped to an empty string so that one comparison serves both outcomes.
    EXPECT_EQ(r.ok() ? std::string() : r.error(), c.code) << c.what;
    if (!c.code.empty()) {
      EXPECT_TRUE(requests().empty()) << c.what;
      EXPECT_EQ(dictation_models::missing(catalog_).size(), 2u) << c.what;
    }
  }
  expect_installed();
  // One request for each of the two models.
  EXPECT_EQ(requests().size(), 2u);

  // Behind an HTTPS proxy from the environment (either spelling): the proxy's own head is not
  // taken for the server's answer.
  for (const char* variable : {"https_proxy", "HTTPS_PROXY"}) {
    // Both models have to be fetched again, so the second round cannot pass on the files of the
    // first.
    fs::remove_all(dir_);
    update_fixture::Proxy proxy(tmp_ / (std::string(variable) + ".log"));
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv(variable, proxy.url().c_str(), 1);
    const auto r = dictation_models::install_for(app_, {good, true, ac});
    ::unsetenv(variable);
    EXPECT_TRUE(r.ok()) << variable << " " << (r.ok() ? "" : r.error());
    // Shows that the proxy was really used; a direct connection would install the files just as
    // well.
    EXPECT_FALSE(proxy.targets().empty()) << variable;  // one tunnel may carry both files
    expect_installed();
  }
}

}  // namespace
