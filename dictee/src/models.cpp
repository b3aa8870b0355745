/*
 * Finds the model directory from the environment, accepts a model file only by its digest, and
 * derives the language code and thread count.
 */
#include "models.hpp"

#include "sha256.hpp"

namespace models {

std::optional<std::string> models_dir(const Env& env) {
  auto usable = [&](const char* name) -> const char* {
    const char* v = env(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
  };
  if (const char* v = usable("QUILLANE_DICTEE_MODELES")) return std::string(v);
  if (const char* v = usable("XDG_DATA_HOME")) return std::string(v) + "/eu.quillane.desktop/dictee";
  if (const char* v = usable("HOME")) return std::string(v) + "/.local/share/eu.quillane.desktop/dictee";
  return std::nullopt;
}

std::optional<std::string> verified_model(const Model& model, const std::optional<std::string>& dir) {
  if (!dir) return std::nullopt;
  const std::string path = *dir + "/" + model.file_name;
  const auto digest = sha256::of_file(path);
  // An unreadable file and a wrong digest give the same empty result; the recorded size is not
  // compared.
  if (!digest || *digest != model.expected_digest) return std::nullopt;
  return path;
}

std::string language_code(const std::string& tag) {
  // Without a '-', find returns npos and the whole tag is taken; "-fr" gives an empty code.
  std::string code = tag.substr(0, tag.find('-'));
  for (char& c : code) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return code;
}

int thread_count(unsigned hardware_threads) {
  if (hardware_threads >= 8) return 4;
  // Half of 4 to 7 threads, rounded down: 7 gives 3.
  if (hardware_threads >= 4) return static_cast<int>(hardware_threads / 2);
  return 1;
}

}  // namespace models
