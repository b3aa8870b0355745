/*
 * Turns the engine's catalogue output into checked entries and measures what is still absent on
 * disk. The page command resolves the engine path, then hands a blocking task the chain
 * catalog_of, parse_catalog, remaining_bytes, the last of which relies on missing. Parsing is all
 * or nothing: one bad entry rejects the whole catalogue, so the disk functions can join the names
 * to the directory without checking them again. No state is kept between calls, so every answer
 * runs the engine and hashes the files anew.
 */
#include <sys/stat.h>

#include <vector>

#include "dictation_models/dictation_models.hpp"
#include "sha256_stream.hpp"

namespace dictation_models {

namespace {

constexpr std::uint64_t LARGEST_MODEL = 536870912;  // 512 MiB

// The name is joined to both the directory and the base URL, so a slash, a space or a percent sign
// is refused. Refusing a leading dot also shuts out "." and "..".
bool valid_file_name(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Lowercase is required because missing() compares this text as it stands with the lowercase
// output of the hasher; an uppercase digest could never match.
bool valid_digest(const std::string& d) {
  if (d.size() != 64) return false;
  for (char c : d) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Reads one object's known keys exactly once each, of the right JSON types.
std::optional<std::string> text_of(const nlohmann::json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::filesystem::path> program(const dictation::App& app) {
  auto path = dictation::engine_path(app);
  struct stat st;
  if (!path || ::stat(path->c_str(), &st) != 0) return std::nullopt;
  return path;
}

std::optional<Catalog> parse_catalog(const std::string& output) {
  // A repeated key makes the text unreadable; the JSON reader alone would keep the last one.
  std::vector<std::vector<std::string>> keys;
  bool repeated = false;
  // One list of keys per open object: the same key in two different entries is no repeat.
  // Returning true keeps the parsed value, so a repeat is noted here and refused after the parse.
  const auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) {
      keys.emplace_back();
    } else if (event == E::object_end) {
      keys.pop_back();
    } else if (event == E::key && !keys.empty()) {
      const auto k = parsed.get<std::string>();
      for (const auto& seen : keys.back()) repeated = repeated || seen == k;
      keys.back().push_back(k);
    }
    return true;
  };
  // With false as last argument a syntax error, text after the object included, gives a discarded
  // value instead of an exception.
  const nlohmann::json j = nlohmann::json::parse(dictation::trim_ascii(output), watch, false);
  if (j.is_discarded() || repeated || !j.is_object()) return std::nullopt;

  Catalog c;
  const auto dossier = text_of(j, "dossier");
  const auto list = j.find("modeles");
  if (!dossier || list == j.end() || !list->is_array()) return std::nullopt;
  c.dossier = *dossier;
  for (const auto& e : *list) {
    if (!e.is_object()) return std::nullopt;
    const auto fichier = text_of(e, "fichier");
    const auto sha = text_of(e, "sha256");
    const auto octets = e.find("octets");
    // The type is tested before the conversion, so -1, 1.0 and "1" are refused rather than
    // converted.
    if (!fichier || !sha || octets == e.end() || !octets->is_number_unsigned()) return std::nullopt;
    c.modeles.push_back({*fichier, *sha, octets->get<std::uint64_t>()});
  }

  if (c.dossier.empty() || c.dossier.front() != '/' || c.modeles.empty()) return std::nullopt;
  for (const Model& m : c.modeles) {
    if (!valid_file_name(m.fichier) || !valid_digest(m.sha256) || m.octets < 1 || m.octets > LARGEST_MODEL) {
      return std::nullopt;
    }
  }
  return c;
}

std::optional<Catalog> catalog_of(const std::filesystem::path& engine) {
  const auto run = dictation::run_to_end(engine, {"--modeles"});
  if (!run || !run->exited_zero) return std::nullopt;
  return parse_catalog(run->output);
}

std::vector<Model> missing(const Catalog& catalog) {
  std::vector<Model> out;
  for (const Model& m : catalog.modeles) {
    const std::string path = (std::filesystem::path(catalog.dossier) / m.fichier).string();
    struct stat st;
    // The cheap tests come first, so a file of the wrong size is not hashed. An unreadable file
    // gives an empty digest, which cannot equal 64 digits.
    const bool in_place = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                          static_cast<std::uint64_t>(st.st_size) == m.octets &&
                          detail::sha256_of_file(path) == m.sha256;
    if (!in_place) out.push_back(m);
  }
  return out;
}

std::uint64_t remaining_bytes(const Catalog& catalog) {
  std::uint64_t sum = 0;
  for (const Model& m : missing(catalog)) {
    const std::string partial = (std::filesystem::path(catalog.dossier) / (m.fichier + PARTIAL_SUFFIX)).string();
    struct stat st;
    std::uint64_t fetched = 0;
    // The same test as in install(), so the count matches what a resumption would keep. Being
    // strictly smaller also keeps the subtraction below from wrapping: 1000 octets with 400
    // fetched leave 600, while a partial of 1000 counts for nothing.
    if (::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < m.octets) {
      fetched = static_cast<std::uint64_t>(st.st_size);
    }
    sum += m.octets - fetched;
  }
  return sum;
}

void dictation_models_missing(const dictation::App& app, runtime::Runtime& rt,
                              std::function<void(nlohmann::json)> reply) {
  const auto engine = program(app);
  if (!engine) {
    reply(nullptr);
    return;
  }
  rt.spawn_blocking([engine = *engine, reply = std::move(reply)] {
    nlohmann::json answer = nullptr;
    try {
      if (const auto catalog = catalog_of(engine)) {
        const std::uint64_t n = remaining_bytes(*catalog);
        // Zero stays null: the page sees a positive count or nothing.
        if (n > 0) answer = n;
      }
    } catch (...) {
      answer = nullptr;
    }
    // Outside the try block, so a throwing reply is not called a second time by the handler.
    reply(answer);
  });
}

}  // namespace dictation_models
