/*
 * Runs whisper.cpp on the CPU to find speech and turn it into text. The constructor loads both
 * contexts and the destructor frees them; either is null after a failed load, so loaded() must be
 * checked before the other calls. Results are copied into the engine's own types, so they outlive
 * the library's buffers.
 */
#include "whisper_recogniser.hpp"

#include <whisper.h>

namespace dictee {

namespace {
void quiet_log(enum ggml_log_level, const char*, void*) {}
}  // namespace

void quiet_log_install() { whisper_log_set(quiet_log, nullptr); }

WhisperRecogniser::WhisperRecogniser(const std::string& vad_path, const std::string& speech_path,
                                     std::string language, int threads)
    : language_code_(std::move(language)), thread_count_(threads) {
  whisper_vad_context_params vp = whisper_vad_default_context_params();
  vp.n_threads = 1;
  vp.use_gpu = false;
  vad_context_ = whisper_vad_init_from_file_with_params(vad_path.c_str(), vp);

  whisper_context_params cp = whisper_context_default_params();
  cp.use_gpu = false;
  speech_context_ = whisper_init_from_file_with_params(speech_path.c_str(), cp);
}

WhisperRecogniser::~WhisperRecogniser() {
  if (speech_context_ != nullptr) whisper_free(speech_context_);
  if (vad_context_ != nullptr) whisper_vad_free(vad_context_);
}

std::optional<std::vector<SpeechSegment>> WhisperRecogniser::speech(const std::vector<float>& samples) {
  whisper_vad_params p = whisper_vad_default_params();
  p.min_silence_duration_ms = 300;
  p.speech_pad_ms = 100;
  whisper_vad_segments* segs =
      whisper_vad_segments_from_samples(vad_context_, p, samples.data(), static_cast<int>(samples.size()));
  // Kept apart from an empty list, which means that the call worked and found no speech.
  if (segs == nullptr) return std::nullopt;
  std::vector<SpeechSegment> out;
  const int n = whisper_vad_segments_n_segments(segs);
  for (int i = 0; i < n; ++i) {
    out.push_back({whisper_vad_segments_get_segment_t0(segs, i), whisper_vad_segments_get_segment_t1(segs, i)});
  }
  // The caller owns the segment list, so it is freed here, after the times have been copied.
  whisper_vad_free_segments(segs);
  return out;
}

Recognition WhisperRecogniser::recognise(const std::vector<float>& audio, const RecognitionLimits& limits) {
  whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  p.n_threads = thread_count_;
  p.translate = false;
  // Earlier text is not used as a prompt, so each recognition stands on its own audio.
  p.no_context = true;
  p.no_timestamps = true;
  p.print_special = false;
  p.print_progress = false;
  p.print_realtime = false;
  p.print_timestamps = false;
  // Only the pointer is stored; the member string keeps it valid during whisper_full.
  p.language = language_code_.c_str();
  p.suppress_nst = true;
  if (limits.partial) {
    p.max_tokens = limits.max_tokens;
    // A zero increment turns off the retries at higher temperatures, which bounds the time spent
    // on a partial. Final texts keep the library's defaults.
    p.temperature_inc = 0.0f;
    p.audio_ctx = limits.audio_ctx;
  }
  Recognition r;
  // On failure r goes back with ok still false and no text.
  if (whisper_full(speech_context_, p, audio.data(), static_cast<int>(audio.size())) != 0) return r;
  r.ok = true;
  const int n = whisper_full_n_segments(speech_context_);
  for (int i = 0; i < n; ++i) {
    r.text += whisper_full_get_segment_text(speech_context_, i);
    r.tokens += whisper_full_n_tokens(speech_context_, i);
  }
  return r;
}

}  // namespace dictee
