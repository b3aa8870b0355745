// quillane-dictee: the dictation engine. Modes, by the first argument:
//   --verifier       checks both model files, prints {"etat":"pret"} (status 0) or {"erreur":"modele"}
//   --modeles        prints the model catalogue (directory, file names, digests, sizes)
//   <tag>            live dictation from the default PulseAudio source, until "stop" or end of input
//   <tag> ... --fichier <path>   the same over raw 16 kHz mono float samples from a file
//   (none)           live dictation in "fr-FR"
// Standard output carries JSON lines only; nothing is written to standard error.
#include <whisper.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "capture.hpp"
#include "dictation.hpp"
#include "models.hpp"
#include "output.hpp"
#include "whisper_recogniser.hpp"

namespace {

std::atomic<bool> stop_requested{false};

// Ends on a line that is exactly "stop", or when the input ends or fails.
void stop_listener() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "stop") break;
  }
  stop_requested.store(true);
}

std::optional<std::string> directory() { return models::models_dir([](const char* n) { return std::getenv(n); }); }

int verify() {
  const auto dir = directory();
  if (models::verified_model(VAD_MODEL, dir) && models::verified_model(SPEECH_MODEL, dir)) {
    output::emit_line("{\"etat\":\"pret\"}");
    return 0;
  }
  output::fail("modele");
}

int catalogue() {
  const auto dir = directory();
  if (!dir) output::fail("modele");
  output::emit_line(output::catalogue_line(*dir, {&VAD_MODEL, &SPEECH_MODEL}));
  return 0;
}

int dictate(const std::string& tag, const std::optional<std::string>& file) {
  const std::string code = models::language_code(tag);
  if (code.empty() || code.size() > 3 || whisper_lang_id(code.c_str()) < 0) output::fail("langue");

  const auto dir = directory();
  const auto vad_path = models::verified_model(VAD_MODEL, dir);
  const auto speech_path = models::verified_model(SPEECH_MODEL, dir);
  if (!vad_path || !speech_path) output::fail("modele");

  const int threads = models::thread_count(std::thread::hardware_concurrency());
  dictee::WhisperRecogniser recogniser(*vad_path, *speech_path, code, threads);
  if (!recogniser.loaded()) output::fail("modele");

  std::vector<float> buffer(dictee::READ_SAMPLES, 0.0f);
  dictee::Dictation dictation(recogniser, output::emit_line);

  if (file) {
    dictee::SampleFile input;
    if (!input.open(*file)) output::fail("micro");
    output::emit_line("{\"etat\":\"ecoute\"}");
    for (;;) {
      const std::size_t n = input.read(buffer.data(), buffer.size());
      if (n == 0) break;
      dictation.push(buffer.data(), n);
    }
    input.close();
    dictation.examine(true);
    return 0;
  }

  dictee::Microphone mic;
  if (!mic.open()) output::fail("micro");
  std::thread(stop_listener).detach();
  output::emit_line("{\"etat\":\"ecoute\"}");
  while (!stop_requested.load()) {
    if (!mic.read(buffer.data(), buffer.size())) {
      mic.close();
      output::fail("micro");
    }
    dictation.push(buffer.data(), buffer.size());
  }
  mic.close();
  dictation.examine(true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  dictee::quiet_log_install();

  const std::string first = argc > 1 ? argv[1] : "fr-FR";
  if (first == "--verifier") return verify();
  if (first == "--modeles") return catalogue();

  std::optional<std::string> file;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--fichier") file = argv[i + 1];
  }
  // The contexts are freed by the recogniser's destructor before the process ends.
  return dictate(first, file);
}
