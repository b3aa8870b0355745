// The engine's own rules without the speech library: output lines and escaping, SHA-256, the
// model directory, language codes, thread counts, and segmentation driven by scripted segments.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "dictation.hpp"
#include "models.hpp"
#include "output.hpp"
#include "sha256.hpp"

// Records of this test program (the engines have their own, generated).
const Model VAD_MODEL{"vad.bin", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 3};
const Model SPEECH_MODEL{"parole.bin", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 1};

namespace {

TEST(JsonEscape, FollowsTheByteRules) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"l1\nl2\t\r", "l1\\u000al2\\u0009\\u000d"},
      {std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\x7f"},
      {"\xc3" "a", "a"},                    // a lone lead byte is dropped, the letter stays
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // complete sequences are copied
      {"\x80x", "x"},                       // stray continuation byte
      {"\xe2\x82\xac", "\xe2\x82\xac"},
      {"\xe2\x82", ""},                     // truncated sequence at the end
      {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
      {"\xff", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(output::json_escape(in), want) << in;
}

TEST(OutputLines, AreCompactAndOrdered) {
  EXPECT_EQ(output::result_line("dit \"oui\"", true), "{\"texte\":\"dit \\\"oui\\\"\",\"final\":true}");
  EXPECT_EQ(output::result_line("", false), "{\"texte\":\"\",\"final\":false}");
  EXPECT_EQ(output::failure_line("micro"), "{\"erreur\":\"micro\"}");
  EXPECT_EQ(output::catalogue_line("/m\"x\n", {&VAD_MODEL, &SPEECH_MODEL}),
            "{\"dossier\":\"/m\\\"x\\u000a\",\"modeles\":[{\"fichier\":\"vad.bin\",\"sha256\":\""
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\",\"octets\":3},"
            "{\"fichier\":\"parole.bin\",\"sha256\":\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\","
            "\"octets\":1}]}");
}

TEST(Sha256, KnownAnswers) {
  EXPECT_EQ(sha256::of_bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256::of_bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256::of_bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256::of_bytes(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, OfFileReadsEveryChunk) {
  const auto path = std::filesystem::temp_directory_path() / ("dictee-sha-" + std::to_string(::getpid()));
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << data;
  EXPECT_EQ(sha256::of_file(path.string()), sha256::of_bytes(data));
  std::filesystem::remove(path);
  EXPECT_FALSE(sha256::of_file(path.string()));
}

TEST(Models, DirectoryResolution) {
  using Vars = std::map<std::string, std::string>;
  const std::vector<std::pair<Vars, std::optional<std::string>>> cases = {
      {{{"QUILLANE_DICTEE_MODELES", "/m"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/m"},
      {{{"QUILLANE_DICTEE_MODELES", "rel/m"}}, "rel/m"},
      {{{"QUILLANE_DICTEE_MODELES", ""}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/eu.quillane.desktop/dictee"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/eu.quillane.desktop/dictee"},
      {{{"HOME", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [vars, want] : cases) {
    auto env = [&](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(models::models_dir(env), want);
  }
}

TEST(Models, VerificationComparesTheDigest) {
  const auto dir = std::filesystem::temp_directory_path() / ("dictee-ver-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "vad.bin") << "abc";
  EXPECT_EQ(models::verified_model(VAD_MODEL, dir.string()), (dir / "vad.bin").string());
  std::ofstream(dir / "vad.bin") << "abd";
  EXPECT_FALSE(models::verified_model(VAD_MODEL, dir.string()));
  std::ofstream(dir / "vad.bin") << "ab";
  EXPECT_FALSE(models::verified_model(VAD_MODEL, dir.string()));
  EXPECT_FALSE(models::verified_model(SPEECH_MODEL, dir.string()));  // absent
  EXPECT_FALSE(models::verified_model(VAD_MODEL, std::nullopt));
  std::filesystem::remove_all(dir);
}

TEST(Models, LanguageCodeAndThreads) {
  for (const char* tag : {"fr-FR", "FR", "fr", "Fr-be"}) EXPECT_EQ(models::language_code(tag), "fr");
  EXPECT_EQ(models::language_code("-fr"), "");
  EXPECT_EQ(models::language_code("fren-FR"), "fren");
  const std::vector<std::pair<unsigned, int>> threads = {{0, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {64, 4}};
  for (auto [hw, want] : threads) EXPECT_EQ(models::thread_count(hw), want) << hw;
}

TEST(Transcription, PartialLimitsAndTrimming) {
  auto l = dictee::partial_limits(32000);
  EXPECT_EQ(l.max_tokens, 30);
  EXPECT_EQ(l.audio_ctx, 164);
  l = dictee::partial_limits(17600);
  EXPECT_EQ(l.max_tokens, 20);
  EXPECT_EQ(l.audio_ctx, 119);
  l = dictee::partial_limits(400000);
  EXPECT_EQ(l.max_tokens, 260);
  EXPECT_EQ(l.audio_ctx, 1314);
  EXPECT_EQ(dictee::partial_limits(16000 * 40).audio_ctx, 1500);
  EXPECT_EQ(dictee::trim_text(" \t\n a b\n"), "a b");
  EXPECT_EQ(dictee::trim_text(" \n\t"), "");
  EXPECT_EQ(dictee::trim_text("\ra\r"), "\ra\r");
}

// Speech wherever the script says, measured in samples of the whole input; texts from a queue.
class Scripted final : public dictee::Recogniser {
 public:
  std::vector<std::pair<std::size_t, std::size_t>> speech_at;  // in input samples
  std::size_t dropped = 0;                                     // input samples no longer buffered
  bool vad_fails = false;
  std::deque<dictee::Recognition> texts;
  std::vector<std::pair<std::size_t, dictee::RecognitionLimits>> calls;

  std::optional<std::vector<dictee::SpeechSegment>> speech(const std::vector<float>& samples) override {
    if (vad_fails) return std::nullopt;
    std::vector<dictee::SpeechSegment> out;
    for (auto [a, b] : speech_at) {
      const double s = double(a) - double(dropped), e = double(std::min(b, dropped + samples.size())) - double(dropped);
      if (e > 0 && s < e) out.push_back({float(s * 100 / 16000), float(e * 100 / 16000)});
    }
    return out;
  }
  dictee::Recognition recognise(const std::vector<float>& audio, const dictee::RecognitionLimits& l) override {
    calls.emplace_back(audio.size(), l);
    if (texts.empty()) return {true, " texte", 1};
    auto r = texts.front();
    texts.pop_front();
    return r;
  }
};

struct Session {
  Scripted rec;
  std::vector<std::string> lines;
  dictee::Dictation d{rec, [this](const std::string& l) { lines.push_back(l); }};
  std::size_t fed = 0;
  // Feeds `seconds` of audio in reads of 100 ms, keeping track of what the engine dropped.
  void feed(double seconds) {
    std::vector<float> block(dictee::READ_SAMPLES, 0.1f);
    for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
      const std::size_t before = d.samples().size() + dictee::READ_SAMPLES;
      d.push(block.data(), block.size());
      fed += dictee::READ_SAMPLES;
      rec.dropped += before - d.samples().size();
    }
  }
};

const std::string kFinal = "{\"texte\":\"texte\",\"final\":true}";
const std::string kPartial = "{\"texte\":\"texte\",\"final\":false}";
const std::string kClear = "{\"texte\":\"\",\"final\":true}";

TEST(Segmentation, SilenceKeepsHalfASecondAndPrintsNothing) {
  Session r;
  r.feed(3.0);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.d.samples().size(), 8000u);
  r.d.examine(true);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_TRUE(r.rec.calls.empty());
}

TEST(Segmentation, AnUtteranceClosesAfterMoreThan0_7sOfSilence) {
  Session r;
  r.rec.speech_at = {{8000, 8000 + 4800}};  // 0.3 s of speech at 0.5 s
  r.feed(1.0);                              // speech seen, trailing silence short
  EXPECT_TRUE(r.lines.empty());
  r.feed(0.5);                              // 1.5 s: 0.7 s after the speech
  ASSERT_EQ(r.lines, std::vector<std::string>{kFinal});
  ASSERT_EQ(r.rec.calls.size(), 1u);
  EXPECT_EQ(r.rec.calls[0].first, 17600u);  // 0.3 s transcribed as 1.1 s
  EXPECT_FALSE(r.rec.calls[0].second.partial);
  EXPECT_EQ(r.d.samples().size(), 24000u - 12800u);  // everything before the end of the speech went
}

TEST(Segmentation, PartialEveryFourthStepThenClearedBySilence) {
  Session r;
  r.rec.speech_at = {{0, 16000 * 2}};
  r.feed(2.0);  // four steps with speech still open
  ASSERT_EQ(r.lines, std::vector<std::string>{kPartial});
  EXPECT_TRUE(r.d.partial_shown());
  EXPECT_TRUE(r.rec.calls[0].second.partial);
  EXPECT_EQ(r.rec.calls[0].second.max_tokens, 30);
  // The speech vanishes from the buffer's view: no speech, so the partial is cleared.
  r.rec.speech_at.clear();
  r.feed(0.5);
  EXPECT_EQ(r.lines.back(), kClear);
  EXPECT_FALSE(r.d.partial_shown());
}

TEST(Segmentation, PartialTextsThatAreDroppedPrintNothing) {
  struct Case {
    dictee::Recognition rec;
  };
  const std::vector<Case> cases = {
      {{true, "trop", 30}},      // as many tokens as the limit
      {{true, " \n\t ", 1}},     // blanks only
      {{false, "texte", 1}},     // failed recognition
  };
  for (const auto& c : cases) {
    Session r;
    r.rec.speech_at = {{0, 16000 * 3}};
    r.rec.texts = {c.rec};
    r.feed(2.0);
    EXPECT_TRUE(r.lines.empty()) << c.rec.text;
    EXPECT_FALSE(r.d.partial_shown());
  }
}

TEST(Segmentation, StopFinalisesOrClears) {
  {  // stop in the middle of speech: one final text over the speech so far
    Session r;
    r.rec.speech_at = {{4000, 16000 * 10}};
    r.feed(1.0);
    r.d.examine(true);
    EXPECT_EQ(r.lines, std::vector<std::string>{kFinal});
  }
  {  // stop during silence with a partial shown: only the clearing line
    Session r;
    r.rec.speech_at = {{0, 16000 * 2}};
    r.feed(2.0);
    r.rec.speech_at.clear();
    r.rec.vad_fails = true;  // a failed voice-activity call counts as silence
    r.d.examine(true);
    EXPECT_EQ(r.lines, (std::vector<std::string>{kPartial, kClear}));
  }
  {  // a failed final recognition after a partial: the clearing line only, audio removed
    Session r;
    r.rec.speech_at = {{0, 16000 * 2}};
    r.rec.texts = {{true, "texte", 1}, {false, "", 0}};
    r.feed(2.0);
    r.d.examine(true);
    EXPECT_EQ(r.lines, (std::vector<std::string>{kPartial, kClear}));
    EXPECT_TRUE(r.d.samples().empty());
  }
}

TEST(Segmentation, ContinuousSpeechIsCutAfter25Seconds) {
  Session r;
  r.rec.speech_at = {{0, 16000 * 30}};
  r.feed(25.0);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), kFinal);
  EXPECT_FALSE(r.rec.calls.back().second.partial);
  EXPECT_EQ(r.rec.calls.back().first, 400000u);  // at 25 s, the first step beyond 399999
  EXPECT_TRUE(r.d.samples().empty());  // the segment ran to the end of the buffer
  EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), kFinal), 1);
  r.feed(2.0);  // a new utterance begins with the audio after the cut
  EXPECT_EQ(r.lines.back(), kPartial);
}

}  // namespace
