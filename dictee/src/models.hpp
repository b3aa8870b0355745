#pragma once
// The two model files the engine needs, where they live and how they are checked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct Model {
  const char* file_name;
  const char* expected_digest;  // SHA-256 of the whole file, 64 lowercase hexadecimal digits
  std::uint64_t size;
};

// Compiled-in records (their digests are a build setting); voice activity first.
extern const Model VAD_MODEL;
extern const Model SPEECH_MODEL;

namespace models {

// Reads an environment variable; null when unset. The engine passes std::getenv.
using Env = std::function<const char*(const char*)>;

// QUILLANE_DICTEE_MODELES unchanged; else XDG_DATA_HOME + "/eu.quillane.desktop/dictee"; else
// HOME + "/.local/share/eu.quillane.desktop/dictee"; empty values are skipped. Nothing when none
// applies. No normalisation: a relative value stays relative.
std::optional<std::string> models_dir(const Env& env);

// The path of the model's file in `dir` when its SHA-256 equals the expected digest.
std::optional<std::string> verified_model(const Model& model, const std::optional<std::string>& dir);

// The language code of a tag: up to its first '-', lower-cased ASCII.
std::string language_code(const std::string& tag);

// Threads per recognition from the hardware thread count (0 when unknown).
int thread_count(unsigned hardware_threads);

}  // namespace models
