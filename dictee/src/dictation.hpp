#pragma once
// Voice-activity segmentation and partial/final transcription over the audio not yet finalised.
// The speech library sits behind `Recogniser`, so that the rules here can be driven by scripted
// segments and texts as well as by whisper.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dictee {

constexpr int SAMPLE_RATE = 16000;
constexpr int READ_SAMPLES = 1600;         // 100 ms per read
constexpr int STEP_SAMPLES = 8000;         // 0.5 s per examination; audio kept after silence
constexpr int CLOSING_SILENCE = 11200;     // more than 11199 samples of silence close an utterance
constexpr int SHORTEST_AUDIO = 17600;      // shorter audio is extended with zeros
constexpr int PARTIAL_CADENCE = 32000;     // every fourth step
constexpr int LONGEST_SPAN = 400000;       // a longer span forces a final text

// One speech segment as the voice-activity model reports it, in hundredths of a second.
struct SpeechSegment {
  float t0;
  float t1;
};

// Limits of one recognition: none for a final text.
struct RecognitionLimits {
  bool partial = false;
  int max_tokens = 0;
  int audio_ctx = 0;
};

struct Recognition {
  bool ok = false;
  std::string text;  // the segments' texts joined without separator
  int tokens = 0;    // the sum of the segments' token counts
};

class Recogniser {
 public:
  virtual ~Recogniser() = default;
  // Speech segments over the samples; nothing when the voice-activity call fails.
  virtual std::optional<std::vector<SpeechSegment>> speech(const std::vector<float>& samples) = 0;
  virtual Recognition recognise(const std::vector<float>& audio, const RecognitionLimits& limits) = 0;
};

// Limits of a partial recognition over n samples (n already extended to 1.1 s at least).
RecognitionLimits partial_limits(std::size_t n);

// Removes spaces, tabs and line feeds (only these) from both ends.
std::string trim_text(const std::string& text);

class Dictation {
 public:
  using LineSink = std::function<void(const std::string& line)>;
  Dictation(Recogniser& recogniser, LineSink sink) : recogniser_(recogniser), sink_(std::move(sink)) {}

  // Appends samples read from the input; runs `examine(false)` once 8000 new samples are in.
  void push(const float* data, std::size_t count);
  void examine(bool final);
  std::string transcribe(std::size_t first, std::size_t end, bool partial);
  void emit(const std::string& text, bool final);

  const std::vector<float>& samples() const { return samples_; }
  bool partial_shown() const { return partial_shown_; }

 private:
  Recogniser& recogniser_;
  LineSink sink_;
  std::vector<float> samples_;
  std::int32_t new_samples_ = 0;
  std::int32_t partial_clock_ = 0;
  bool partial_shown_ = false;
};

}  // namespace dictee
