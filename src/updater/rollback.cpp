// The launch health check and the rollback to the fallback release.
#include "updater/updater.hpp"

namespace updater {

void run_startup_health_check(const App& app) {
  if (managed_by()) return;
  const std::string running = app.version;
  bool roll_back = false;
  change_health(app, [&](UpdateHealth& record) {
    // Another running version, or a default record, starts a new count at 1 and drops the old exit
    // refusals, but keeps the version that was rolled back from.
    if (!record.installed_version || *record.installed_version != running) {
      record = UpdateHealth{running, false, 1, std::nullopt, record.rolled_back_from};
      return true;
    }
    if (record.confirmed_healthy) return false;
    if (record.boot_attempts < UINT32_MAX) ++record.boot_attempts;
    // The count includes this launch: 3 on disk becomes 4 and reaches the threshold. The flag is
    // used after change_health returns, so the task is started without the record lock, which
    // attempt_rollback takes itself.
    roll_back = record.boot_attempts >= ROLLBACK_THRESHOLD;
    return true;
  });
  // The record is on disk before the task starts; the set-up goes on at once.
  if (!roll_back) return;
  app.runtime->spawn_blocking([app] {
    auto done = attempt_rollback(app);
    if (!done) app.emit(EVENT_ERROR, done.error());
  });
}

support::Status attempt_rollback(const App& app) {
  const std::string address = app.origin + FALLBACK_PATH;
  if (app.origin.rfind("https://", 0) != 0 || app.origin.size() <= 8) {
    return support::fail("adresse de repli illisible : " + address);
  }
  // The version test accepts whatever the manifest names, because a fallback may be older than the
  // running shell, such as 0.1.204 under 0.1.205.
  auto updater = facility::Checker(app.settings, app.version, app.kind)
                     .endpoints({address})
                     .version_test([](const facility::Version&, const facility::Version&) { return true; })
                     .build();
  if (!updater) return support::fail(updater.error().text);
  auto found = updater->check();
  if (!found) return support::fail(found.error().text);
  if (!*found) return support::fail("Aucune version de repli publiée sur le canal de secours (previous.json).");
  const facility::Release& release = **found;
  app.emit(EVENT_ROLLBACK_STARTED, release.version);
  trace_maj(app, "repli vers " + release.version + " : téléchargement puis installation");
  auto bytes = facility::download(release);
  if (!bytes) return support::fail(bytes.error().text);
  auto installed = facility::install(release, *bytes);
  if (!installed) return support::fail(installed.error().text);
  // Written after the installation succeeded and before the restart, so a failure above leaves the
  // old count in place. Without an installed_version the next launch starts at 1, and app.version
  // records the shell being left.
  change_health(app, [&](UpdateHealth& record) {
    record = UpdateHealth{std::nullopt, false, 0, std::nullopt, app.version};
    return true;
  });
  app.restart();
  return {};
}

}  // namespace updater
