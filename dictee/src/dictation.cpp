/*
 * Turns a growing sample buffer into partial and final text lines. push appends audio and, after
 * each half second or so, has examine search the whole buffer for speech. examine then trims
 * silence, transcribes and cuts off a finished utterance, or now and then shows a partial text.
 * Offsets count from the front of the buffer, so they are stale once it has been erased.
 */
#include "dictation.hpp"

#include <algorithm>

#include "output.hpp"

namespace dictee {

RecognitionLimits partial_limits(std::size_t n) {
  RecognitionLimits l;
  l.partial = true;
  l.max_tokens = static_cast<int>(n / SAMPLE_RATE) * 10 + 10;
  // Fifty positions per second, rounded up, plus a margin of 64 and capped at 1500: 32000 samples
  // give 100 + 64 = 164.
  l.audio_ctx = std::min<int>(1500, static_cast<int>((n * 50 + 15999) / SAMPLE_RATE) + 64);
  return l;
}

std::string trim_text(const std::string& text) {
  const char* blanks = " \t\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

void Dictation::push(const float* data, std::size_t count) {
  samples_.insert(samples_.end(), data, data + count);
  new_samples_ += static_cast<std::int32_t>(count);
  if (new_samples_ >= STEP_SAMPLES) {
    new_samples_ = 0;
    examine(false);
  }
}

void Dictation::examine(bool final) {
  // Speech segments converted to whole samples, clamped to the buffer, empty ones dropped.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  if (!samples_.empty()) {
    if (auto segments = recogniser_.speech(samples_)) {
      const auto size = static_cast<std::int64_t>(samples_.size());
      for (const SpeechSegment& s : *segments) {
        auto start = static_cast<std::int64_t>(s.t0 * SAMPLE_RATE / 100.0f);
        auto end = static_cast<std::int64_t>(s.t1 * SAMPLE_RATE / 100.0f);
        start = std::max<std::int64_t>(start, 0);
        end = std::min(end, size);
        if (start < end) spans.emplace_back(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
      }
    }
  }

  if (spans.empty()) {
    if (partial_shown_) {
      // Must precede clearing the flag: emit lets an empty final line through only while a partial
      // is shown.
      emit("", true);
      partial_shown_ = false;
    }
    if (samples_.size() > static_cast<std::size_t>(STEP_SAMPLES)) {
      // The last half second stays, so that speech starting just before this step keeps its onset.
      samples_.erase(samples_.begin(), samples_.end() - STEP_SAMPLES);
    }
    partial_clock_ = 0;
    return;
  }

  const std::size_t first = spans.front().first;
  const std::size_t end = spans.back().second;
  const std::size_t trailing = samples_.size() - end;
  const bool span_too_long = end > first && end - first > static_cast<std::size_t>(LONGEST_SPAN - 1);
  if (trailing > static_cast<std::size_t>(CLOSING_SILENCE - 1) || final || span_too_long) {
    const std::string text = transcribe(first, end, false);
    emit(text, true);
    partial_shown_ = false;
    partial_clock_ = 0;
    // Audio up to the end of speech goes even when recognition failed, so it is never tried again;
    // the trailing silence stays.
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(end));
  } else if (partial_clock_ + STEP_SAMPLES > PARTIAL_CADENCE - 1) {
    partial_clock_ = 0;
    const std::string text = transcribe(first, end, true);
    if (!text.empty()) {
      emit(text, false);
      partial_shown_ = true;
    }
  } else {
    partial_clock_ += STEP_SAMPLES;
  }
}

std::string Dictation::transcribe(std::size_t first, std::size_t end, bool partial) {
  std::vector<float> audio(samples_.begin() + static_cast<std::ptrdiff_t>(first),
                           samples_.begin() + static_cast<std::ptrdiff_t>(end));
  if (audio.size() < static_cast<std::size_t>(SHORTEST_AUDIO)) audio.resize(SHORTEST_AUDIO, 0.0f);
  const RecognitionLimits limits = partial ? partial_limits(audio.size()) : RecognitionLimits{};
  const Recognition r = recogniser_.recognise(audio, limits);
  if (!r.ok) return {};
  // Reaching the token limit suggests a text cut short, so the partial is dropped and any earlier
  // one stays.
  if (partial && r.tokens >= limits.max_tokens) return {};
  return trim_text(r.text);
}

void Dictation::emit(const std::string& text, bool final) {
  if (!text.empty() || (final && partial_shown_)) sink_(output::result_line(text, final));
}

}  // namespace dictee
