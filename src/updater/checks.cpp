// The periodic check task: a check 30 s after start, then at the interval that the agent chooses.
#include "diagnostic_log/diagnostic_log.hpp"
#include "http/http.hpp"
#include "updater/updater.hpp"

#include <algorithm>
#include <cstdio>

namespace updater {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::milliseconds;

// Six hours, used whenever the agent gives no usable interval.
constexpr milliseconds kDefaultInterval{21'600'000};
// One minute and, below, twenty-four hours: the bounds that an interval chosen by the agent is
// held to.
constexpr std::uint64_t kMinInterval = 60'000;
constexpr std::uint64_t kMaxInterval = 86'400'000;

// Replaces the first "{}" only; a pattern without one comes back unchanged.
std::string with_version(std::string_view pattern, std::string_view v) {
  std::string out(pattern);
  const auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, v);
  return out;
}

// The task's own state, carried from one cycle to the next.
struct Cycle {
  App app;
  std::optional<std::filesystem::path> log;
  // The wall-clock time at which the coming check is due, kept so that the trace line can tell how
  // late it ran.
  Clock::time_point planned;
};

void run_cycle(const std::shared_ptr<Cycle>& c);

// `planned` is set before the timer is armed, because the cycle that the timer starts reads it. No
// lock guards it: the next timer is armed only as the last step of a cycle, so cycles do not
// overlap.
void sleep_then_cycle(const std::shared_ptr<Cycle>& c, milliseconds wait) {
  c->planned = Clock::now() + wait;
  c->app.runtime->after(wait, [c] { run_cycle(c); });
}

void run_cycle(const std::shared_ptr<Cycle>& c) {
  // Taken when the timer fires, before the check itself, so the delay in the trace leaves out the
  // time spent checking and downloading.
  const Clock::time_point done = Clock::now();
  // The check waits on the network and may download a whole package, so it goes to the blocking
  // pool rather than holding a worker.
  c->app.runtime->spawn_blocking([c, done] {
    std::string outcome = check_once(c->app);
    next_check_interval(c->app, [c, done, outcome = std::move(outcome)](CheckInterval interval) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(interval.every).count();
      // The line must be written before the next sleep is planned, since that overwrites
      // `planned`.
      diagnostic_log::append(c->log, check_trace_line(c->planned, done, outcome, seconds, interval.source));
      sleep_then_cycle(c, interval.every);
    });
  });
}

}  // namespace

void spawn_update_checks(const App& app) {
  // When something else manages the installation, one line goes to standard error and to the log,
  // and no timer is armed, so no check follows.
  if (const auto manager = managed_by()) {
    const std::string line = "[coque] mise à jour : gérée par " + *manager +
                             " — l'updater intégré ne cherche, ne télécharge ni n'installe";
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    diagnostic_log::append(diagnostic_log::log_path(app.log_dir), line);
    return;
  }
  // The state holds its own copy of `app` and is kept alive by the closures of the pending timer
  // or running check, so the caller need not keep anything.
  auto cycle = std::make_shared<Cycle>(Cycle{app, diagnostic_log::log_path(app.log_dir), {}});
  sleep_then_cycle(cycle, app.first_check_delay);
}

// Each way out returns a text for the trace line, failures included, so the caller can schedule
// the next check whatever happened. Events are emitted only from the point where a download starts
// or has ended.
std::string check_once(const App& app) {
  auto updater = facility::Checker(app.settings, app.version, app.kind).build();
  if (!updater) return "échec : aucune requête émise, service indisponible — " + updater.error().text;
  auto found = updater->check();
  if (!found) return check_error(found.error());
  // The outer result tells whether the check worked, the inner optional whether it found a
  // release; an empty one means up to date.
  if (!*found) return "à jour";
  facility::Release release = std::move(**found);
  const std::string v = release.version;
  const auto health = read_health(app);
  // Only the very version that was rolled back from is passed over; without this test each cycle
  // would offer it again.
  if (health.rolled_back_from && *health.rolled_back_from == v) {
    return with_version(
        "{} trouvée, écartée : la coque s'en est repliée après des démarrages ratés — une version plus récente la "
        "remplacera",
        v);
  }
  // Copied now, like the version, because the download closure moves `release` away and both are
  // still needed for the event and the text.
  const std::string notes = release.notes.value_or("");
  // The closure captures by reference, which holds because it is called, if at all, before this
  // call returns. When the version is already pending it does not run, so neither the event nor
  // the trace line is produced.
  const auto answer = download_unless_pending(*app.pending, v, [&]() -> facility::Result<PendingUpdate> {
    app.emit(EVENT_DOWNLOADING, v);
    trace_maj(app, v + " trouvée, téléchargement commencé");
    auto bytes = facility::download(release);
    if (!bytes) return support::Failure<facility::Error>{bytes.take_error()};
    return PendingUpdate(std::move(release), std::move(*bytes), v);
  });
  switch (answer.kind) {
    case DownloadAnswer::Kind::stored:
      app.emit(EVENT_READY, nlohmann::json{{"version", v}, {"notes", notes}});
      return v + " trouvée, téléchargée et vérifiée";
    case DownloadAnswer::Kind::already_pending:
      return v + " trouvée, déjà téléchargée et en attente — pas de nouveau téléchargement";
    case DownloadAnswer::Kind::failed:
      break;
  }
  // Reached only for a failed download, the one kind for which `error` is filled in.
  app.emit(EVENT_ERROR, answer.error->text);
  return v + " trouvée, téléchargement " + check_error(*answer.error);
}

// The lock is held for the comparison and for the exchange, not during the download, so other
// users of the slot do not wait on the network. A failed download leaves the slot as it was.
DownloadAnswer download_unless_pending(PendingUpdateState& slot, const std::string& version,
                                       const std::function<facility::Result<PendingUpdate>()>& download) {
  {
    std::lock_guard lock(slot.lock);
    if (slot.pending && slot.pending->version == version) return {DownloadAnswer::Kind::already_pending, {}};
  }
  auto got = download();
  if (!got) return {DownloadAnswer::Kind::failed, got.take_error()};
  // Whatever the slot holds now, of whatever version, gives way to the newly verified package.
  std::optional<PendingUpdate> replaced;
  {
    std::lock_guard lock(slot.lock);
    // The old package is moved to a variable declared outside the block, so it is destroyed after
    // the lock is released.
    replaced.swap(slot.pending);
    slot.pending.emplace(std::move(*got));
  }
  return {DownloadAnswer::Kind::stored, {}};
}

CheckInterval interval_from_answer(const agent::Outcome& answer) {
  if (!answer) return {kDefaultInterval, "défaut, agent injoignable"};
  const nlohmann::json& v = *answer;
  // A negative number, a fraction, a string or null is not an unsigned integer and gives the
  // default interval.
  if (!v.is_number_unsigned()) return {kDefaultInterval, "défaut, réponse hors forme"};
  // An answer of 5'000 becomes 60'000, and 100'000'000 becomes 86'400'000. Clamping while still
  // unsigned also keeps a huge value from turning negative in the conversion below.
  const auto ms = std::clamp<std::uint64_t>(v.get<std::uint64_t>(), kMinInterval, kMaxInterval);
  return {milliseconds(static_cast<std::int64_t>(ms)), "agent"};
}

void next_check_interval(const App& app, std::function<void(CheckInterval)> done) {
  // Without an agent, `done` runs at once on the calling thread; otherwise it runs from the
  // callback of the agent call.
  if (!app.agent) return done(interval_from_answer(support::fail("agent local arrêté")));
  agent::agent_call(*app.agent, *app.runtime, "updateCheckEveryMs", nlohmann::json{{"currentVersion", app.version}},
                    [done = std::move(done)](agent::Outcome answer) { done(interval_from_answer(answer)); });
}

std::string check_error(const facility::Error& error) {
  using K = facility::ErrorKind;
  switch (error.kind) {
    case K::release_not_found: return "échec : requête émise, réponse sans version (statut HTTP non réussi)";
    case K::connect: return "échec : aucune requête aboutie (connexion impossible) — " + error.text;
    case K::timeout: return "échec : requête émise, délai dépassé — " + error.text;
    case K::http_status: {
      std::string reason = http::reason_phrase(error.status);
      // The reason is added only when there is one, so a status without a known phrase ends at its
      // number, with no trailing space.
      return "échec : requête émise, HTTP " + std::to_string(error.status) + (reason.empty() ? "" : " " + reason);
    }
    case K::network: return "échec réseau — " + error.text;
    case K::other: break;
  }
  return "échec : " + error.text;
}

std::string check_trace_line(Clock::time_point planned, Clock::time_point done, std::string_view outcome,
                             std::int64_t next_seconds, std::string_view source) {
  // Whole seconds toward zero, negative when the wall clock went back.
  const auto late = std::chrono::duration_cast<std::chrono::seconds>(done - planned).count();
  return "[coque] mise à jour : recherche prévue " + diagnostic_log::iso_utc(planned) + " faite " +
         diagnostic_log::iso_utc(done) + " (retard " + std::to_string(late) + " s) — " + std::string(outcome) +
         " ; prochaine dans " + std::to_string(next_seconds) + " s (" + std::string(source) + ")";
}

}  // namespace updater
