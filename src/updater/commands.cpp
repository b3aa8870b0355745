// The bodies of the six update commands.
#include "updater/updater.hpp"

namespace updater {

// An absent version is written as an explicit null, so the page finds both keys whatever the
// status.
nlohmann::json to_json(const UpdateCheckOutcome& outcome) {
  return {{"status", outcome.status}, {"version", outcome.version ? nlohmann::json(*outcome.version) : nullptr}};
}

support::Result<UpdateCheckOutcome> check_update_now(const App& app) {
  if (managed_by()) return UpdateCheckOutcome{"managed", std::nullopt};
  // A pending update answers before a Checker is built, so a repeated request neither uses the
  // network nor downloads the package again.
  if (auto pending = pending_update_version(app)) return UpdateCheckOutcome{"ready", std::move(pending)};
  auto updater = facility::Checker(app.settings, app.version, app.kind).build();
  if (!updater) return support::fail(updater.error().text);
  auto found = updater->check();
  if (!found) return support::fail(found.error().text);
  if (!*found) return UpdateCheckOutcome{"up-to-date", std::nullopt};
  facility::Release release = std::move(**found);
  // The health record is not read: a release that the shell rolled back from is offered here.
  const std::string v = release.version;
  // The version and the notes are copied out because the release is moved into the slot before
  // EVENT_READY is sent.
  const std::string notes = release.notes.value_or("");
  app.emit(EVENT_DOWNLOADING, v);
  trace_maj(app, v + " trouvée (recherche demandée), téléchargement commencé");
  auto bytes = facility::download(release);
  if (!bytes) {
    trace_maj(app, v + " : téléchargement ÉCHOUÉ (recherche demandée) — " + bytes.error().text);
    return support::fail(bytes.error().text);
  }
  // Declared outside the locked block, so that an older package swapped out of the slot is freed
  // after the lock is released.
  std::optional<PendingUpdate> replaced;
  {
    std::lock_guard lock(app.pending->lock);
    replaced.swap(app.pending->pending);
    app.pending->pending.emplace(std::move(release), std::move(*bytes), v);
  }
  app.emit(EVENT_READY, nlohmann::json{{"version", v}, {"notes", notes}});
  return UpdateCheckOutcome{"ready", v};
}

std::optional<std::string> pending_update_version(const App& app) {
  std::lock_guard lock(app.pending->lock);
  if (!app.pending->pending) return std::nullopt;
  return app.pending->pending->version;
}

// Takes the update out of the slot under the lock, then installs it without the lock. A failed
// installation does not put it back: the next call answers NOTHING_PENDING until a check stores a
// download again. The restart is asked for after a success only.
support::Status restart_now(const App& app) {
  std::optional<PendingUpdate> taken;
  {
    std::lock_guard lock(app.pending->lock);
    taken.swap(app.pending->pending);
  }
  if (!taken) return support::fail(NOTHING_PENDING);
  if (auto installed = installer_en_tracant(app, std::move(*taken), "redémarrer maintenant"); !installed) {
    return installed;
  }
  app.restart();
  return {};
}

// Once this is written, run_startup_health_check stops counting launches of the recorded version,
// so they no longer lead to a rollback.
void confirm_update_healthy(const App& app) {
  change_health(app, [](UpdateHealth& record) {
    record.confirmed_healthy = true;
    return true;
  });
}

std::optional<ExitRefusals> update_exit_refusals(const App& app) { return read_health(app).exit_refusals; }

}  // namespace updater
