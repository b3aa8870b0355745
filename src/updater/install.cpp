// Installing a pending update: when idle with the agent's yes, and at exit with the agent's yes.
#include "diagnostic_log/diagnostic_log.hpp"
#include "updater/updater.hpp"

namespace updater {
namespace {

// Swapping with an empty optional leaves the slot empty. Moving out of slot.pending would leave it
// holding a moved-from update, which other code would still see as pending.
std::optional<PendingUpdate> take(PendingUpdateState& slot) {
  std::lock_guard lock(slot.lock);
  std::optional<PendingUpdate> out;
  out.swap(slot.pending);
  return out;
}

// A failed call, the text "true" and the number 1 all count as no. is_boolean comes before
// get<bool>, which throws on a value of another type.
bool is_true(const agent::Outcome& answer) { return answer && answer->is_boolean() && answer->get<bool>(); }

// ---- Automatic installation when idle ----

void auto_install_cycle(const App& app);

// The closure keeps its own copy of the handle, whose shared pointers keep the slot and the
// activity alive until the timer fires.
void auto_install_later(const App& app) {
  app.runtime->after(app.auto_install_period, [app] { auto_install_cycle(app); });
}

// One link of a chain that keeps itself going: each branch ends by arming the next timer, since a
// return without it would end the automatic installation for this process. The version is copied
// under the lock, so the lock is free while the agent is asked.
void auto_install_cycle(const App& app) {
  std::string version;
  {
    std::lock_guard lock(app.pending->lock);
    if (!app.pending->pending) return auto_install_later(app);
    version = app.pending->pending->version;
  }
  if (!app.agent) return auto_install_later(app);
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(app.activity->idle()).count();
  const nlohmann::json params = {{"composing", app.activity->composing()},
                                 {"currentVersion", app.version},
                                 {"idleMs", static_cast<std::uint64_t>(idle < 0 ? 0 : idle)},
                                 {"version", version}};
  agent::agent_call(*app.agent, *app.runtime, "updateShouldInstall", params, [app, version](agent::Outcome answer) {
    if (!is_true(answer)) return auto_install_later(app);
    auto taken = take(*app.pending);
    // Another installation path, such as restart_now, may have emptied the slot while the question
    // was open.
    if (!taken) return auto_install_later(app);
    if (taken->version != version) {
      // A newer download replaced the one the agent was asked about: it waits for its own yes.
      std::optional<PendingUpdate> replaced;
      {
        std::lock_guard lock(app.pending->lock);
        replaced.swap(app.pending->pending);
        app.pending->pending.emplace(std::move(*taken));
      }
      return auto_install_later(app);
    }
    // PendingUpdate cannot be copied, so a shared_ptr carries it and the closure itself stays
    // copyable.
    app.runtime->spawn_blocking([app, update = std::make_shared<PendingUpdate>(std::move(*taken))]() mutable {
      auto installed = installer_en_tracant(app, std::move(*update), "au repos");
      if (installed) {
        app.restart();
      } else {
        // The update has left the slot and is not put back, so a later check has to download it
        // again.
        app.emit(EVENT_ERROR, installed.error());
      }
      auto_install_later(app);
    });
  });
}

}  // namespace

void spawn_auto_install(const App& app) {
  if (managed_by()) return;
  auto_install_later(app);
}

support::Status installer_en_tracant(const App& app, PendingUpdate update, std::string_view cause) {
  const std::string c(cause);
  trace_maj(app, update.version + " : installation demandée (" + c + "), écriture et lancement de l'installeur");
  auto installed = facility::install(update.update, update.bytes);
  if (installed) return {};
  const std::string error = installed.error().text;
  trace_maj(app, update.version + " : installation ÉCHOUÉE (" + c + ") — " + error + " ; la coque reste ouverte");
  return support::fail(error);
}

// The outer optional tells a passed time limit from a call that failed; both give the cause
// "unreachable" and differ in their text. A boolean false is a refusal, while a value such as 1 or
// null is malformed.
ExitDecision exit_decision(const std::optional<agent::Outcome>& answer) {
  if (!answer) return {false, "unreachable", "agent injoignable (délai dépassé)"};
  if (!*answer) return {false, "unreachable", "agent injoignable (" + answer->error() + ")"};
  const nlohmann::json& v = **answer;
  if (v.is_boolean() && v.get<bool>()) return {true, "", ""};
  if (v.is_boolean()) return {false, "refused", "refusée par l'agent (arrêtée, révoquée ou hors palier dans le flux signé)"};
  return {false, "malformed", "réponse de l'agent hors forme"};
}

void install_pending_update_before_exit(const App& app) {
  // Taken before the question, so a second call during the same exit finds the slot empty and
  // returns at once, without asking or counting twice.
  auto taken = take(*app.pending);
  if (!taken) return;
  const nlohmann::json params = {{"currentVersion", app.version}, {"version", taken->version}};
  std::optional<agent::Outcome> answer;
  if (app.agent) {
    answer = agent::call_wait(*app.agent, *app.runtime, "updateMayInstallAtExit", params, app.exit_question_limit);
  } else {
    // Given as a failed call and not as an empty answer, so that the log line names the stopped
    // agent instead of a passed limit.
    answer = agent::Outcome(support::fail("agent local arrêté"));
  }
  const ExitDecision decision = exit_decision(answer);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  const std::uint64_t at = seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);

  if (decision.install) {
    auto installed = installer_en_tracant(app, std::move(*taken), "à la fermeture");
    if (!installed) app.emit(EVENT_ERROR, installed.error());
    return;
  }
  ExitRefusals refusals;
  // The count goes on across pending versions; run_startup_health_check clears it when the running
  // version changes. refusals is filled inside the callback and used after it for the log line.
  change_health(app, [&](UpdateHealth& record) {
    refusals.consecutive = record.exit_refusals ? record.exit_refusals->consecutive + 1 : 1;
    // In 32 bits 4294967295 + 1 wraps to 0, and that 0 is the sign looked for here.
    if (refusals.consecutive == 0) refusals.consecutive = UINT32_MAX;  // a count that cannot grow stays at its top
    refusals.version = taken->version;
    refusals.cause = decision.cause;
    refusals.at = at;
    refusals.alert = refusals.consecutive >= 3;
    record.exit_refusals = refusals;
    return true;
  });
  std::string line = "[coque] mise à jour : " + taken->version + " NON installée à la fermeture — " + decision.text;
  if (refusals.consecutive >= 3) {
    line += " — ALERTE : " + std::to_string(refusals.consecutive) + " fermetures de suite sans installer";
  }
  diagnostic_log::append(diagnostic_log::log_path(app.log_dir), line);
}

}  // namespace updater
