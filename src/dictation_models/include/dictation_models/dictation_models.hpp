#pragma once
// Speech models, shell side: the engine's catalogue (read from `quillane-dictee --modeles`), which
// model files are missing, how many bytes remain, and the verified, resumable download that puts
// them in place. Each model is fetched from MODEL_BASE_URL + file name into "<file>.partiel",
// resumed with a byte range, checked (status, Content-Range, Content-Length, byte count, SHA-256)
// and renamed into place. One installation runs at a time in the process.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dictation/dictation.hpp>
#include <runtime/runtime.hpp>
#include <support/result.hpp>

namespace dictation_models {

inline constexpr const char* EVENT = "quillane://dictation-models";
inline constexpr const char* PARTIAL_SUFFIX = ".partiel";
// "https://" + the update server's host + "/models/" (the host is the build setting
// QUILLANE_UPDATE_ORIGIN).
extern const char* const MODEL_BASE_URL;

struct Model {
  std::string fichier;
  std::string sha256;
  std::uint64_t octets = 0;
};

struct Catalog {
  std::string dossier;
  std::vector<Model> modeles;
};

// The engine resource when its metadata can be read (links followed). Any thread.
std::optional<std::filesystem::path> program(const dictation::App& app);

// Parses the engine's catalogue output (trimmed of ASCII white space, exactly one JSON object) and
// applies the acceptance rules; nothing when anything is off.
std::optional<Catalog> parse_catalog(const std::string& output);

// Runs the engine with "--modeles" (status 0 required) and parses its output. Blocking.
std::optional<Catalog> catalog_of(const std::filesystem::path& engine);

// The entries whose file is absent, not regular, of another size, unreadable or of another digest,
// in catalogue order. Reads and hashes every file of the right size. Blocking.
std::vector<Model> missing(const Catalog& catalog);

// Bytes still to fetch for the missing models, less what a usable ".partiel" file holds. Blocking.
std::uint64_t remaining_bytes(const Catalog& catalog);

// Page command `dictation_models_missing`: `reply` gets the count (a positive integer) or null; never
// an error. Any thread; the reply comes on a blocking-pool thread (or at once when there is no engine).
void dictation_models_missing(const dictation::App& app, runtime::Runtime& rt,
                              std::function<void(nlohmann::json)> reply);

// The first Content-Range header of a response ("bytes F-L/C"), read strictly.
struct ByteRange {
  std::uint64_t first;
  std::uint64_t last;
  std::uint64_t complete;
};
using Headers = std::vector<std::pair<std::string, std::string>>;  // names as received, in order
std::optional<ByteRange> content_range(const Headers& headers);

// One HTTP client per installation, on the shell's shared client (http/http.hpp): no redirects
// followed, 15 s to connect, 60 s without data ends a transfer, proxies from the environment, no
// User-Agent, no content coding.
class Client {
 public:
  ~Client();
  Client(Client&&) noexcept;
  Client& operator=(Client&&) = delete;
  Client(const Client&) = delete;
  struct Impl;

 private:
  explicit Client(std::unique_ptr<Impl> impl);
  friend support::Result<Client> client(bool, const std::string&);
  friend support::Status download(Client&, const std::string&, const std::filesystem::path&, const Model&,
                                  std::uint64_t, const std::function<void(std::uint64_t)>&);
  std::unique_ptr<Impl> impl_;
};

// Builds the client; `https_only` refuses every other scheme (the command always passes true).
// `ca_file`, when not empty, replaces the system's certificate store (tests). Fails with "reseau".
support::Result<Client> client(bool https_only, const std::string& ca_file = {});

// One download attempt from `offset` into `partial`; `progress` gets the model's bytes now in the
// file. Fails with "reseau", "disque" or "empreinte". Blocking.
support::Status download(Client& http, const std::string& url, const std::filesystem::path& partial,
                         const Model& model, std::uint64_t offset,
                         const std::function<void(std::uint64_t)>& progress);

// Sends EVENT {"recus":r,"total":t} whenever the whole percentage changes.
class ProgressReporter {
 public:
  ProgressReporter(dictation::EventSink emit, std::uint64_t total) : emit_(std::move(emit)), total_(total) {}
  void report(std::uint64_t received);

 private:
  dictation::EventSink emit_;
  std::uint64_t total_;
  std::uint64_t last_percent_ = UINT64_MAX;
};

// Installs the missing models of `catalog` from `base_url`. Fails with "disque" (before any event
// when the directory cannot be made), "reseau", "empreinte". Blocking.
support::Status install(Client& http, const Catalog& catalog, const std::string& base_url,
                        const dictation::EventSink& emit);

// Where and how `install_for` downloads: the command uses the defaults; tests point it at a
// loopback server.
struct InstallOptions {
  std::string base_url = MODEL_BASE_URL;
  bool https_only = true;
  std::string ca_file;
};

// The whole installation: one at a time ("en-cours"), then "indisponible", "reseau", "disque",
// "empreinte" or "modele" (the engine does not report itself ready afterwards). Blocking: run it
// on the blocking pool. Any thread.
support::Status install_for(const dictation::App& app, const InstallOptions& options = {});

// Page command `dictation_install_models`: runs `install_for` on the blocking pool; `reply` gets
// success (null to the page) or the error code, on that thread. Any thread.
void dictation_install_models(const dictation::App& app, runtime::Runtime& rt,
                              std::function<void(support::Status)> reply);

}  // namespace dictation_models
