/*
 * Carries out a whole installation, from finding the engine to its final readiness check.
 * install_for claims a process-wide flag, reads the catalogue, builds one HTTP client and passes
 * both to install, which takes the missing models in order through download and a rename. A model
 * stands under its final name before the next one starts, so a later failure leaves the earlier
 * ones in place.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

#include "dictation_models/dictation_models.hpp"

namespace dictation_models {

#ifndef QUILLANE_UPDATE_ORIGIN
#error "QUILLANE_UPDATE_ORIGIN is a build setting"
#endif
const char* const MODEL_BASE_URL = QUILLANE_UPDATE_ORIGIN "/models/";

namespace {

std::atomic<bool> INSTALLING{false};

// Clears the flag on every way out, a fault inside the installation included.
struct Claim {
  ~Claim() { INSTALLING.store(false); }
};

void remove_quietly(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace

void ProgressReporter::report(std::uint64_t received) {
  // Integer division: with a total of 200, 1 byte gives 0 and 2 bytes give 1. A total of 0 counts
  // as 100, so an installation with nothing to do still sends one event.
  const std::uint64_t percent = total_ == 0 ? 100 : received * 100 / total_;
  if (percent == last_percent_) return;
  last_percent_ = percent;
  nlohmann::json payload = {{"recus", received}, {"total", total_}};
  emit_(EVENT, payload);
}

support::Status install(Client& http, const Catalog& catalog, const std::string& base_url,
                        const dictation::EventSink& emit) {
  const std::vector<Model> todo = missing(catalog);
  std::uint64_t total = 0;
  for (const Model& m : todo) total += m.octets;

  std::error_code ec;
  std::filesystem::create_directories(catalog.dossier, ec);
  if (ec) return support::fail("disque");
  ::chmod(catalog.dossier.c_str(), 0700);

  ProgressReporter reporter(emit, total);
  std::uint64_t done = 0;
  reporter.report(0);
  // `done` grows after a model's rename: with models of 100 and 300 bytes, 150 bytes of the second
  // report 250 of 400.
  const auto progress = [&](std::uint64_t count) { reporter.report(done + count); };

  for (const Model& m : todo) {
    const std::string model_path = (std::filesystem::path(catalog.dossier) / m.fichier).string();
    const std::string partial = model_path + PARTIAL_SUFFIX;
    // The rejected file goes first, so a failed download leaves nothing under the final name.
    remove_quietly(model_path);
    struct stat st;
    std::uint64_t offset = 0;
    if (::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < m.octets) {
      offset = static_cast<std::uint64_t>(st.st_size);
    }
    // Also clears a link or an oversized file, which the open in download would otherwise follow
    // or reuse.
    if (offset == 0) remove_quietly(partial);
    const std::string url = base_url + m.fichier;
    support::Status r = download(http, url, partial, m, offset, progress);
    if (!r && offset > 0 && r.error() == "empreinte") {
      // What was kept may be the fault: start again once from the first byte.
      remove_quietly(partial);
      r = download(http, url, partial, m, 0, progress);
    }
    if (!r) {
      // After "reseau" the bytes received stay for the next resumption; after the other codes they
      // are dropped.
      if (r.error() != "reseau") remove_quietly(partial);
      return r;
    }
    if (::rename(partial.c_str(), model_path.c_str()) != 0) {
      remove_quietly(partial);
      return support::fail("disque");
    }
    done += m.octets;
  }
  return {};
}

support::Status install_for(const dictation::App& app, const InstallOptions& options) {
  // A refused caller leaves before Claim exists, so it cannot clear the flag of the running
  // installation.
  if (INSTALLING.exchange(true)) return support::fail("en-cours");
  Claim claim;
  try {
    const auto engine = program(app);
    if (!engine) return support::fail("indisponible");
    const auto catalog = catalog_of(*engine);
    if (!catalog) return support::fail("indisponible");
    auto http = client(options.https_only, options.ca_file);
    if (!http) return support::fail("reseau");
    if (auto r = install(*http, *catalog, options.base_url, app.emit); !r) return r;
    // A refusal here leaves the installed files in place.
    if (!dictation::ready(*engine)) return support::fail("modele");
    return {};
  } catch (...) {
    return support::fail("indisponible");
  }
}

void dictation_install_models(const dictation::App& app, runtime::Runtime& rt,
                              std::function<void(support::Status)> reply) {
  rt.spawn_blocking([app, reply = std::move(reply)] { reply(install_for(app)); });
}

}  // namespace dictation_models
