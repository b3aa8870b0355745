#pragma once
// The recogniser over whisper.cpp: a speech context and a voice-activity context, both on the CPU.
#include <string>

#include "dictation.hpp"

struct whisper_context;
struct whisper_vad_context;

namespace dictee {

class WhisperRecogniser final : public Recogniser {
 public:
  // Both loads are attempted; `loaded()` tells whether both succeeded.
  WhisperRecogniser(const std::string& vad_path, const std::string& speech_path, std::string language,
                    int threads);
  ~WhisperRecogniser() override;
  WhisperRecogniser(const WhisperRecogniser&) = delete;
  WhisperRecogniser& operator=(const WhisperRecogniser&) = delete;

  bool loaded() const { return speech_context_ != nullptr && vad_context_ != nullptr; }

  std::optional<std::vector<SpeechSegment>> speech(const std::vector<float>& samples) override;
  Recognition recognise(const std::vector<float>& audio, const RecognitionLimits& limits) override;

 private:
  whisper_context* speech_context_ = nullptr;
  whisper_vad_context* vad_context_ = nullptr;
  std::string language_code_;
  int thread_count_;
};

// Discards every message of the speech library (installed before anything else).
void quiet_log_install();

}  // namespace dictee
