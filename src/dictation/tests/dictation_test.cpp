// Live dictation against the real test engine (models made at build time), with a PulseAudio
// server of its own where a microphone is needed, and a stubborn engine script for the reaper.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dictation/dictation.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Events as the page would receive them, in order.
class Page {
 public:
  dictation::EventSink sink() {
    return [this](const std::string& event, const nlohmann::json& payload) {
      std::lock_guard lock(m_);
      events_.emplace_back(event, payload);
      cv_.notify_all();
    };
  }
  // Waits (a guard against hanging, not a timing check) until `n` events of the engine arrived.
  std::vector<std::string> wait_lines(std::size_t n) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, 120s, [&] { return events_.size() >= n; });
    std::vector<std::string> out;
    for (const auto& [event, payload] : events_) {
      EXPECT_EQ(event, "quillane://dictation");
      EXPECT_TRUE(payload.is_string());
      out.push_back(payload.get<std::string>());
    }
    return out;
  }
  // Waits until `count` end lines arrived.
  std::vector<std::string> wait_ends(std::size_t count) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, 120s, [&] {
      std::size_t ends = 0;
      for (const auto& e : events_) ends += e.second == "{\"etat\":\"fin\"}";
      return ends >= count;
    });
    lock.unlock();
    return wait_lines(0);
  }
  std::size_t size() {
    std::lock_guard lock(m_);
    return events_.size();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

class DictationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = fs::temp_directory_path() / ("dictation-" + std::to_string(::getpid()));
    fs::create_directories(tmp_ / "modeles");
    fs::copy(fs::path(DICTEE_ESSAI) / "modeles", tmp_ / "modeles", fs::copy_options::recursive);
    setenv("QUILLANE_DICTEE_MODELES", (tmp_ / "modeles").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (tmp_ / "personne").string()).c_str(), 1);
    use_root(DICTEE_ESSAI);
  }
  void TearDown() override { fs::remove_all(tmp_); }

  void use_root(const fs::path& root) {
    app_.resolve_resource = [this, root](const std::string& rel) -> std::optional<fs::path> {
      ++resolutions_;
      return root / rel;
    };
    app_.emit = page_.sink();
  }
  // A resource tree whose engine is the stubborn script.
  void use_stubborn_engine() {
    const fs::path root = tmp_ / "racine";
    fs::create_directories(root / "resources/agent/bin");
    fs::copy_file(fs::path(DICTEE_TESTS_SOURCE) / "stubborn-engine.sh", root / dictation::ENGINE_RESOURCE);
    use_root(root);
  }

  fs::path tmp_;
  Page page_;
  dictation::App app_;
  dictation::Dictation state_;
  int resolutions_ = 0;
};

TEST_F(DictationTest, BadTagsAreRefusedBeforeAnythingStarts) {
  for (const std::string tag : {"", "abcdefghijklm", "fr_FR", "fr FR", "fr1", "-", "--verifier", "-fr"}) {
    auto r = dictation::dictation_start(app_, state_, tag);
    ASSERT_FALSE(r.ok()) << tag;
    EXPECT_EQ(r.error(), "langue");
  }
  EXPECT_EQ(resolutions_, 0);
  dictation::stop(state_);  // nothing running: nothing happens
  EXPECT_EQ(page_.size(), 0u);
}

TEST_F(DictationTest, EngineFailuresArriveAsLinesThenTheEnd) {
  struct Case {
    std::string tag;
    std::string line;
  };
  // Accepted by the shell, refused by the engine; then a microphone that is not there.
  const std::vector<Case> cases = {{"xx", "{\"erreur\":\"langue\"}"}, {"fren-FR", "{\"erreur\":\"langue\"}"},
                                   {"fr-FR", "{\"erreur\":\"micro\"}"}};
  std::size_t seen = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(dictation::dictation_start(app_, state_, c.tag).ok());
    const auto lines = page_.wait_ends(seen / 2 + 1);
    ASSERT_EQ(lines.size(), seen + 2);
    EXPECT_EQ(lines[seen], c.line);
    EXPECT_EQ(lines[seen + 1], "{\"etat\":\"fin\"}");
    seen += 2;
  }
  dictation::stop(state_);  // the last engine has ended: "stop" meets a closed pipe, harmlessly
}

TEST_F(DictationTest, MissingModelsAndReadiness) {
  std::atomic<int> answers = 0;
  std::vector<nlohmann::json> got(3);
  runtime::Runtime rt(2, 2);
  dictation::dictation_available(app_, rt, [&](nlohmann::json v) { got[0] = v; ++answers; });
  while (answers < 1) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(got[0], true);

  fs::remove(tmp_ / "modeles" / "ggml-base-q5_1.bin");
  dictation::dictation_available(app_, rt, [&](nlohmann::json v) { got[1] = v; ++answers; });
  while (answers < 2) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(got[1], false);
  ASSERT_TRUE(dictation::dictation_start(app_, state_, "fr").ok());
  EXPECT_EQ(page_.wait_ends(1), (std::vector<std::string>{"{\"erreur\":\"modele\"}", "{\"etat\":\"fin\"}"}));

  use_root(tmp_ / "vide");  // the engine file is not there
  dictation::dictation_available(app_, rt, [&](nlohmann::json v) { got[2] = v; ++answers; });
  while (answers < 3) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(got[2], false);
  auto r = dictation::dictation_start(app_, state_, "fr");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "indisponible");
  app_.resolve_resource = [](const std::string&) { return std::optional<fs::path>(); };
  r = dictation::dictation_start(app_, state_, "fr");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "indisponible");
  EXPECT_FALSE(dictation::ready(tmp_ / "absent"));
  rt.shutdown();
}

TEST_F(DictationTest, RestartStopsTheOldEngineAndTheReaperKillsIt) {
  use_stubborn_engine();
  ASSERT_TRUE(dictation::dictation_start(app_, state_, "fr-FR").ok());
  auto lines = page_.wait_lines(1);
  EXPECT_EQ(lines[0], "{\"etat\":\"ecoute\"}");  // CR LF arrives without the CR
  // A new start tells the old engine to stop; the old one ignores it and is killed 5 s later.
  ASSERT_TRUE(dictation::dictation_start(app_, state_, "octets").ok());
  dictation::stop(state_);
  lines = page_.wait_ends(2);
  auto count = [&](const std::string& l) { return std::count(lines.begin(), lines.end(), l); };
  EXPECT_EQ(count("{\"etat\":\"ecoute\"}"), 2);
  EXPECT_EQ(count("{\"vu\":\"stop\"}"), 2);
  EXPECT_EQ(count("{\"etat\":\"fin\"}"), 2);
  EXPECT_EQ(count("{\"apres\":1}"), 0);  // relaying ends at the first line that is not UTF-8
  EXPECT_EQ(lines.size(), 6u);
}

// A shell started with its standard input and output closed: the engine still gets both streams,
// and none of the shell's pipe ends takes descriptor 0 or 1. Run in a child process, which reports
// what it saw on a pipe of its own.
TEST_F(DictationTest, PipesStayOffClosedStandardDescriptors) {
  use_stubborn_engine();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::close(0);
    ::close(1);
    std::string out;
    const auto closed = [] { return ::fcntl(0, F_GETFD) < 0 && ::fcntl(1, F_GETFD) < 0; };
    out += dictation::dictation_start(app_, state_, "court").ok() ? "lancé\n" : "refusé\n";
    out += closed() ? "libres\n" : "pris\n";
    dictation::stop(state_);
    for (const auto& line : page_.wait_ends(1)) out += line + "\n";
    // The readiness run pipes only the engine's output; the engine itself looks at our 0 and 1.
    const auto run = dictation::run_to_end(
        "/bin/sh", {"-c", "if [ -e /proc/$PPID/fd/0 ] || [ -e /proc/$PPID/fd/1 ]; then echo pris; else echo libres; fi"});
    out += run ? run->output : "pas lancé\n";
    (void)!::write(report[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(got, "lancé\nlibres\n{\"etat\":\"ecoute\"}\n{\"vu\":\"stop\"}\n{\"etat\":\"fin\"}\nlibres\n");
}

TEST(DictationText, Utf8AndTrimming) {
  EXPECT_TRUE(dictation::valid_utf8("d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80"));
  for (const std::string bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80"}) {
    EXPECT_FALSE(dictation::valid_utf8(bad));
  }
  EXPECT_EQ(dictation::trim_ascii(" \t\r\n\f{\"etat\":\"pret\"}\n"), "{\"etat\":\"pret\"}");
}

// A PulseAudio server of the test's own whose default source is a pipe fed with speech and silence.
class Pulse {
 public:
  explicit Pulse(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir);
    const fs::path script = dir / "default.pa";
    std::ofstream(script) << "load-module module-native-protocol-unix socket=" << (dir / "native").string()
                          << " auth-anonymous=1\n"
                          << "load-module module-pipe-source source_name=micro file=" << (dir / "micro.fifo").string()
                          << " format=float32le rate=16000 channels=1\nset-default-source micro\n";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("HOME", dir.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
      freopen("/dev/null", "w", stderr);
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-F", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 3000 && !(fs::exists(dir / "native") && fs::exists(dir / "micro.fifo")); ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
  ~Pulse() {
    // The server first: once nothing records, it may stop reading the pipe, and a feeder blocked
    // on a full pipe would never see `stop_`. Without a reader its writes fail (SIGPIPE ignored).
    stop_ = true;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // A feeder still opening the pipe waits for a reader: one that comes and goes releases it.
    const int unblock = ::open((dir_ / "micro.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
    if (feeder_.joinable()) feeder_.join();
  }
  std::string server() const { return "unix:" + (dir_ / "native").string(); }
  void feed(std::string audio) {
    std::signal(SIGPIPE, SIG_IGN);
    feeder_ = std::thread([this, audio = std::move(audio)] {
      std::FILE* f = std::fopen((dir_ / "micro.fifo").c_str(), "wb");
      if (f == nullptr) return;
      std::fwrite(audio.data(), 1, audio.size(), f);
      const std::string silence(6400, '\0');
      while (!stop_) {
        std::fwrite(silence.data(), 1, silence.size(), f);
        std::fflush(f);
        std::this_thread::sleep_for(100ms);
      }
      std::fclose(f);
    });
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::atomic<bool> stop_ = false;
  std::thread feeder_;
};

std::string espeak(const fs::path& dir, const std::string& sentence) {
  const fs::path wav = dir / "s.wav", raw = dir / "s.raw";
  const std::string cmd = "espeak-ng -v fr -w '" + wav.string() + "' '" + sentence + "' && sox '" + wav.string() +
                          "' -r 16000 -c 1 -e float -b 32 -t raw '" + raw.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(DictationTest, LiveDictationFromTheMicrophoneEndsOnStop) {
  Pulse pulse(tmp_ / "pulse");
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  const std::string silence(16000 * 4, '\0');
  const std::string audio = silence + espeak(tmp_, "Ordonnance pour madame Durand.") + silence + silence;
  ASSERT_TRUE(dictation::dictation_start(app_, state_, "fr-FR").ok());
  // The source drops what it receives before anyone records: feed once the engine listens.
  ASSERT_EQ(page_.wait_lines(1).front(), "{\"etat\":\"ecoute\"}");
  pulse.feed(audio);
  // Listening, then the utterance closes on the silence after it.
  std::vector<std::string> lines;
  for (std::size_t n = 1;; ++n) {
    lines = page_.wait_lines(n);
    ASSERT_EQ(lines.size(), n);
    ASSERT_NE(lines.back(), "{\"etat\":\"fin\"}");
    if (lines.back().find("\"final\":true") != std::string::npos) break;
  }
  EXPECT_EQ(lines.front(), "{\"etat\":\"ecoute\"}");
  dictation::stop(state_);
  lines = page_.wait_ends(1);
  EXPECT_EQ(lines.back(), "{\"etat\":\"fin\"}");
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const auto line = nlohmann::json::parse(lines[i]);
    EXPECT_TRUE(line.contains("texte") && line.contains("final")) << lines[i];
  }
}

}  // namespace
