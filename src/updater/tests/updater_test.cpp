// The updater against a loopback HTTPS update server (throw-away authority, packages signed with
// Debian's minisign): the health record, the cycle's outcomes, the commands, the installations.
#include "diagnostic_log/diagnostic_log.hpp"
#include "update_fixture.hpp"
#include "updater/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace facility = webview::updates;
using nlohmann::json;

TEST(HealthRecord, StrictReading) {
  // The baseline has all five keys, with null where a member may be empty, so the refusals below
  // can be put down to their own defects.
  const std::string good = R"({"installed_version":"0.1.205","confirmed_healthy":false,"boot_attempts":3,"exit_refusals":null,"rolled_back_from":null})";
  ASSERT_TRUE(updater::parse_health(good));
  EXPECT_EQ(updater::parse_health(good)->boot_attempts, 3u);
  // Each text is refused for its own reason: nothing to parse, a missing boot_attempts, a negative
  // number, UINT32_MAX + 1, a fraction, a trailing comma, text after the object, a repeated key,
  // wrong types, refusals without "alert", a repeated key inside the refusals, an array in their
  // place, a root that is not an object, and a byte that is not UTF-8.
  const char* defaults[] = {
      "",
      R"({"installed_version":"0.1.205","confirmed_healthy":false})",
      R"({"confirmed_healthy":false,"boot_attempts":-1})",
      R"({"confirmed_healthy":false,"boot_attempts":4294967296})",
      R"({"confirmed_healthy":false,"boot_attempts":1.0})",
      R"({"confirmed_healthy":false,"boot_attempts":1,})",
      R"({"confirmed_healthy":false,"boot_attempts":1} x)",
      R"({"confirmed_healthy":false,"boot_attempts":1,"boot_attempts":2})",
      R"({"confirmed_healthy":"false","boot_attempts":1})",
      R"({"confirmed_healthy":false,"boot_attempts":1,"installed_version":3})",
      R"({"confirmed_healthy":false,"boot_attempts":1,"exit_refusals":{"consecutive":1,"version":"v","cause":"refused","at":5}})",
      R"({"confirmed_healthy":false,"boot_attempts":1,"exit_refusals":{"consecutive":1,"version":"v","cause":"c","at":5,"alert":false,"at":6}})",
      R"({"confirmed_healthy":false,"boot_attempts":1,"exit_refusals":[]})",
      "[]",
      "{\"confirmed_healthy\":false,\"boot_attempts\":1,\"rolled_back_from\":\"\xff\"}",
  };
  for (const char* text : defaults) EXPECT_FALSE(updater::parse_health(text)) << text;

  // What the strict reader still lets through: spaces around the object, an unknown key with
  // nested content, the largest 32-bit and 64-bit counts, and a cause outside the three that the
  // updater writes. installed_version and rolled_back_from are absent, which is allowed.
  const auto extra = updater::parse_health(
      R"( {"confirmed_healthy":true,"boot_attempts":4294967295,"autre":{"x":[1,1]},"exit_refusals":{"consecutive":2,"version":"0.1.206","cause":"n'importe","at":18446744073709551615,"alert":false}} )");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->boot_attempts, 4294967295u);
  ASSERT_TRUE(extra->exit_refusals);
  EXPECT_EQ(extra->exit_refusals->at, 18446744073709551615ull);
  EXPECT_EQ(extra->exit_refusals->cause, "n'importe");
}

// Compares whole texts, so the key order, the two-space indent and the explicit nulls are all part
// of the contract. A new or moved member in health_text has to be followed here.
TEST(HealthRecord, ExactLayout) {
  updater::UpdateHealth h;
  h.installed_version = "0.1.205";
  h.boot_attempts = 1;
  EXPECT_EQ(updater::health_text(h),
            "{\n  \"installed_version\": \"0.1.205\",\n  \"confirmed_healthy\": false,\n  \"boot_attempts\": 1,\n"
            "  \"exit_refusals\": null,\n  \"rolled_back_from\": null\n}");
  h.exit_refusals = updater::ExitRefusals{3, "0.1.206", "refused", 1797000000, true};
  h.rolled_back_from = "0.1.204-é";
  EXPECT_EQ(updater::health_text(h),
            "{\n  \"installed_version\": \"0.1.205\",\n  \"confirmed_healthy\": false,\n  \"boot_attempts\": 1,\n"
            "  \"exit_refusals\": {\n    \"consecutive\": 3,\n    \"version\": \"0.1.206\",\n    \"cause\": \"refused\",\n"
            "    \"at\": 1797000000,\n    \"alert\": true\n  },\n  \"rolled_back_from\": \"0.1.204-é\"\n}");
  EXPECT_EQ(updater::exit_refusals_text(*h.exit_refusals),
            R"({"consecutive":3,"version":"0.1.206","cause":"refused","at":1797000000,"alert":true})");
  // The round trip ties writer and reader together: a member written but not read back, or the
  // reverse, makes the two records differ.
  EXPECT_EQ(updater::parse_health(updater::health_text(h)), h);
}

TEST(Cycle, IntervalsFromTheAgentsAnswer) {
  // An agent's number is held between 60,000 ms, one minute, and 86,400,000 ms, one day. Thus
  // 59999 is raised to 60000, 90500 passes unchanged and 86400001 is cut by one. The largest
  // 64-bit number must also end at the upper bound and not turn negative on the way.
  const std::pair<const char*, std::int64_t> agent_answers[] = {
      {"0", 60'000}, {"59999", 60'000}, {"60000", 60'000}, {"90500", 90'500}, {"3600000", 3'600'000},
      {"86400001", 86'400'000}, {"18446744073709551615", 86'400'000}};
  for (const auto& [answer, ms] : agent_answers) {
    const auto i = updater::interval_from_answer(json::parse(answer));
    EXPECT_EQ(i.every.count(), ms) << answer;
    EXPECT_EQ(i.source, "agent") << answer;
  }
  // A value that is not a non-negative whole number gives the default of 21,600,000 ms, six hours.
  // 60000.0 belongs here although it is whole, because JSON parsing makes it a floating-point
  // value. The source text tells this case from a failed call.
  for (const char* answer : {"-1", "1.5", "\"3600000\"", "true", "null", "{}", "60000.0"}) {
    const auto i = updater::interval_from_answer(json::parse(answer));
    EXPECT_EQ(i.every.count(), 21'600'000) << answer;
    EXPECT_EQ(i.source, "défaut, réponse hors forme") << answer;
  }
  const auto failed = updater::interval_from_answer(support::fail("agent local arrêté"));
  EXPECT_EQ(failed.every.count(), 21'600'000);
  EXPECT_EQ(failed.source, "défaut, agent injoignable");
}

TEST(Cycle, ErrorRowsAndTheLogLine) {
  using K = facility::ErrorKind;
  // One row for each kind of failure. The first text drops the facility's own message, the HTTP
  // row builds its text from the status number, and the others append the message they were given.
  const std::pair<facility::Error, const char*> rows[] = {
      {{K::release_not_found, "x", 0}, "échec : requête émise, réponse sans version (statut HTTP non réussi)"},
      {{K::connect, "Couldn't connect to server", 0}, "échec : aucune requête aboutie (connexion impossible) — Couldn't connect to server"},
      {{K::timeout, "Timeout was reached", 0}, "échec : requête émise, délai dépassé — Timeout was reached"},
      {{K::http_status, "x", 404}, "échec : requête émise, HTTP 404 Not Found"},
      {{K::network, "JSON illisible", 0}, "échec réseau — JSON illisible"},
      {{K::other, "signature du paquet invalide", 0}, "échec : signature du paquet invalide"},
  };
  for (const auto& [error, text] : rows) EXPECT_EQ(updater::check_error(error), text);

  const auto planned = std::chrono::system_clock::from_time_t(1797391982);  // 2026-12-16T03:33:02Z
  // 2.9 seconds late is printed as 2: the finish at 33:04.9 is shown as 33:04, and the delay loses
  // its fraction.
  EXPECT_EQ(updater::check_trace_line(planned, planned + std::chrono::milliseconds(2900), "à jour", 90, "agent"),
            "[coque] mise à jour : recherche prévue 2026-12-16T03:33:02Z faite 2026-12-16T03:33:04Z (retard 2 s) — "
            "à jour ; prochaine dans 90 s (agent)");
  // For an early finish the two roundings differ. 3.5 seconds before 33:02 is 32:58.5, shown as
  // 32:58, while the delay is cut towards zero to -3, so it is not the difference of the two
  // printed times.
  EXPECT_EQ(updater::check_trace_line(planned, planned - std::chrono::milliseconds(3500), "x", 60, "agent"),
            "[coque] mise à jour : recherche prévue 2026-12-16T03:33:02Z faite 2026-12-16T03:32:58Z (retard -3 s) — "
            "x ; prochaine dans 60 s (agent)");
}

TEST(Managed, FlatpakFirstThenThePackageKind) {
  support::testing::TempDir tmp;
  const fs::path info = tmp / "flatpak-info";
  // The file does not exist yet, so the package kind decides; an AppImage and an unmarked program
  // count as not managed.
  EXPECT_EQ(updater::managed_by_for(facility::PackageKind::deb, info), "apt");
  EXPECT_EQ(updater::managed_by_for(facility::PackageKind::rpm, info), "rpm");
  EXPECT_EQ(updater::managed_by_for(facility::PackageKind::appimage, info), std::nullopt);
  EXPECT_EQ(updater::managed_by_for(facility::PackageKind::none, info), std::nullopt);
  fs::create_directory(info);  // a directory is not the file
  EXPECT_EQ(updater::managed_by_for(facility::PackageKind::none, info), std::nullopt);
  fs::remove(info);
  std::ofstream(info) << "[Application]\n";
  // The package kind is deb here, which gave "apt" above: the Flatpak file has to win over it.
  EXPECT_EQ(updater::managed_by_for(facility::PackageKind::deb, info), "flatpak");
  // The tests below rely on this too: with a managing system named, check_update_now would answer
  // "managed" and spawn_auto_install would return at once.
  EXPECT_EQ(updater::managed_by(), std::nullopt);  // this test program is not marked
}

// The updater with a real run time, a loopback update server and no agent.
class Updater : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so the server and its folder are shared by the
  // tests of a suite. What one test could leave to the next is cleared in SetUp.
  static void SetUpTestSuite() {
    tmp_ = new support::testing::TempDir("updater-test");
    server_ = new update_fixture::Server(tmp_->path() / "server");
  }
  static void TearDownTestSuite() {
    // The server goes first, because its folder lies inside the temporary directory.
    delete server_;
    delete tmp_;
  }
  void SetUp() override {
    // Removes the health record and the log of the test before, so that launch counts, refusals
    // and searches in the log start from nothing.
    fs::remove_all(tmp_->path() / "data");
    server_->clear_routes();
    server_->forget_requests();
    app_.runtime = &rt_;
    // Events may come from run-time workers, so the list is guarded by m_ and the condition
    // variable wakes a test that waits for one.
    app_.emit = [this](const std::string& e, const json& p) {
      std::lock_guard lock(m_);
      events_.emplace_back(e, p);
      cv_.notify_all();
    };
    // Counts the request instead of restarting, which lets a test go on after an installation and
    // check how often a restart was asked for.
    app_.restart = [this] {
      std::lock_guard lock(m_);
      ++restarts_;
      cv_.notify_all();
    };
    app_.data_dir = tmp_->path() / "data";
    app_.log_dir = tmp_->path() / "data" / "logs";
    app_.version = "0.1.205";
    app_.settings.endpoints = {server_->origin() + "/desktop/latest.json"};
    app_.settings.pubkey = update_fixture::test_pubkey();
    app_.settings.ca_file = server_->ca_file();
    app_.origin = server_->origin();
    // As an AppImage the installation replaces the file named by the APPIMAGE variable, so a test
    // can point it at a throw-away file and read the result.
    app_.kind = facility::PackageKind::appimage;
  }
  // The variable belongs to the whole process; left set, it would give the next test an
  // installation target it did not choose.
  void TearDown() override { ::unsetenv("APPIMAGE"); }

  // Publishes `version` with a stub package signed by the test key (or `sign_extra`).
  void publish(const std::string& version, const std::string& path = "/desktop/latest.json",
               const std::string& content = "#!/bin/sh\nexit 0\n") {
    // The file name carries the version, so publishing a second release leaves the first one's
    // package in place.
    const fs::path p = tmp_->path() / ("paquet-" + version);
    std::ofstream(p, std::ios::binary) << content;
    server_->route("/p/" + version, {{"file", p.string()}});
    // The manifest is served at `path`, which lets the same helper fill the normal channel or the
    // fallback one. It writes the version with a leading "v", while the updater reports it
    // without: "v0.1.300" is seen as 0.1.300.
    server_->route(path, {{"body", json{{"version", "v" + version},
                                       {"notes", "Notes " + version},
                                       {"url", server_->origin() + "/p/" + version},
                                       {"signature", update_fixture::sign(p)}}
                                      .dump()}});
  }
  // Returns a copy made under the lock, so a test can look through it while workers go on adding
  // events.
  std::vector<std::pair<std::string, json>> events() {
    std::lock_guard lock(m_);
    return events_;
  }
  std::string log() { return support::testing::read_all(tmp_->path() / "data" / "logs" / "agent.log"); }
  std::string health_file() { return support::testing::read_all(tmp_->path() / "data" / "update-health.json"); }

  static support::testing::TempDir* tmp_;
  static update_fixture::Server* server_;
  runtime::Runtime rt_;
  updater::App app_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, json>> events_;
  int restarts_ = 0;
};

support::testing::TempDir* Updater::tmp_ = nullptr;
update_fixture::Server* Updater::server_ = nullptr;

TEST_F(Updater, CycleOutcomesAndThePendingSlot) {
  // 204 means that there is no newer release, and 503 is a failed search. Neither of them may send
  // an event to the page.
  server_->route("/desktop/latest.json", {{"status", 204}});
  EXPECT_EQ(updater::check_once(app_), "à jour");
  server_->route("/desktop/latest.json", {{"status", 503}});
  EXPECT_EQ(updater::check_once(app_), "échec : requête émise, réponse sans version (statut HTTP non réussi)");
  EXPECT_TRUE(events().empty());

  publish("0.1.300");
  EXPECT_EQ(updater::check_once(app_), "0.1.300 trouvée, téléchargée et vérifiée");
  EXPECT_EQ(updater::pending_update_version(app_), "0.1.300");
  const auto seen = events();
  // The order counts as well as the number: the downloading event comes first and carries the bare
  // version, the ready event follows with the version and the notes.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::string, json>{"quillane://update-downloading", "0.1.300"}));
  EXPECT_EQ(seen[1], (std::pair<std::string, json>{"quillane://update-ready", {{"version", "0.1.300"}, {"notes", "Notes 0.1.300"}}}));
  EXPECT_NE(log().find("[coque] mise à jour : 0.1.300 trouvée, téléchargement commencé"), std::string::npos);

  server_->forget_requests();
  EXPECT_EQ(updater::check_once(app_), "0.1.300 trouvée, déjà téléchargée et en attente — pas de nouveau téléchargement");
  // The second cycle asks for the manifest but not for the package, because the version it names
  // is already in the slot.
  EXPECT_EQ(server_->paths(), std::vector<std::string>{"/desktop/latest.json"});
  EXPECT_EQ(events().size(), 2u);

  // The package is gone: the error event, and the slot keeps what it held.
  publish("0.1.301");
  // Replaces the package route that publish has just set. The manifest stays valid, so the failure
  // happens in the download and not in the search.
  server_->route("/p/0.1.301", {{"status", 404}});
  EXPECT_EQ(updater::check_once(app_),
            "0.1.301 trouvée, téléchargement échec : `Download request failed with status: 404 Not Found`");
  EXPECT_EQ(events().back(), (std::pair<std::string, json>{"quillane://update-error",
                                                           "`Download request failed with status: 404 Not Found`"}));
  // A failed download of 0.1.301 must not cost the user the 0.1.300 that was already downloaded.
  EXPECT_EQ(updater::pending_update_version(app_), "0.1.300");

  // A release the shell rolled back from is set aside, a later one is not.
  updater::UpdateHealth h;
  // Written straight into the record, as a successful rollback away from 0.1.302 would leave it.
  h.rolled_back_from = "0.1.302";
  updater::write_health(app_, h);
  publish("0.1.302");
  server_->forget_requests();
  EXPECT_EQ(updater::check_once(app_), "0.1.302 trouvée, écartée : la coque s'en est repliée après des démarrages "
                                       "ratés — une version plus récente la remplacera");
  // One request means that the manifest was read and the release set aside before its package was
  // asked for.
  EXPECT_EQ(server_->paths().size(), 1u);
  // check_update_now answers the pending one without asking; once it is gone it downloads 0.1.302.
  auto now = updater::check_update_now(app_);
  ASSERT_TRUE(now.ok());
  EXPECT_EQ(updater::to_json(*now), (json{{"status", "ready"}, {"version", "0.1.300"}}));
  // Still one: the pending 0.1.300 was answered without asking the server, although 0.1.302 is
  // published.
  EXPECT_EQ(server_->paths().size(), 1u);
  // Empties the slot by hand so that the next call has to search. It downloads the same 0.1.302
  // that the periodic cycle set aside, since a check on request does not read the health record.
  app_.pending->pending.reset();
  now = updater::check_update_now(app_);
  ASSERT_TRUE(now.ok()) << now.error();
  EXPECT_EQ(updater::to_json(*now), (json{{"status", "ready"}, {"version", "0.1.302"}}));

  // The facility cannot be set up: no request at all.
  app_.settings.endpoints.clear();
  // Without an endpoint the facility cannot be built, so the cycle has to report the failure and
  // the server has to see nothing.
  server_->forget_requests();
  EXPECT_EQ(updater::check_once(app_),
            "échec : aucune requête émise, service indisponible — Updater does not have any endpoints set.");
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(Updater, CheckUpdateNowFailuresAndUpToDate) {
  server_->route("/desktop/latest.json", {{"status", 204}});
  auto up = updater::check_update_now(app_);
  ASSERT_TRUE(up.ok());
  // The version key is present with null, not left out.
  EXPECT_EQ(updater::to_json(*up), (json{{"status", "up-to-date"}, {"version", nullptr}}));
  publish("0.1.400");
  server_->route("/p/0.1.400", {{"status", 404}});
  auto failed = updater::check_update_now(app_);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "`Download request failed with status: 404 Not Found`");
  // A check on request returns its failure to the caller and sends no error event, unlike the
  // periodic cycle.
  EXPECT_EQ(events().size(), 1u);  // the downloading event only
  EXPECT_NE(log().find("0.1.400 : téléchargement ÉCHOUÉ (recherche demandée) — `Download request"), std::string::npos);
  // The failed download left the slot empty, so restart_now would have nothing to install.
  EXPECT_FALSE(updater::pending_update_version(app_));
}

TEST_F(Updater, LaunchCountingThenRollback) {
  app_.version = "0.1.205";
  // No record exists yet, so this launch counts as the first one of 0.1.205 and the file is
  // written with 1.
  updater::run_startup_health_check(app_);
  EXPECT_EQ(health_file(),
            "{\n  \"installed_version\": \"0.1.205\",\n  \"confirmed_healthy\": false,\n  \"boot_attempts\": 1,\n"
            "  \"exit_refusals\": null,\n  \"rolled_back_from\": null\n}");
  updater::run_startup_health_check(app_);
  updater::run_startup_health_check(app_);
  // Three unconfirmed launches stay below the threshold of 4, and no event may have been sent by
  // then.
  EXPECT_EQ(updater::read_health(app_).boot_attempts, 3u);
  EXPECT_TRUE(events().empty());

  // The fourth launch rolls back; the fallback channel has nothing to offer.
  server_->route("/desktop/previous.json", {{"status", 204}});
  // Raises the count to 4 and starts the rollback on a worker. The 204 set above lets that
  // rollback fail in a known way.
  updater::run_startup_health_check(app_);
  // Can be read without waiting, because the count is written before the task is started.
  EXPECT_EQ(updater::read_health(app_).boot_attempts, 4u);
  {
    std::unique_lock lock(m_);
    // The error event comes from the worker, so the test waits for it, for 20 seconds at most.
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(20), [&] { return !events_.empty(); }));
  }
  EXPECT_EQ(events().at(0), (std::pair<std::string, json>{
                                "quillane://update-error",
                                "Aucune version de repli publiée sur le canal de secours (previous.json)."}));
  // A rollback that found nothing leaves the record alone; the fresh one is written after a
  // successful installation only.
  EXPECT_EQ(updater::read_health(app_).boot_attempts, 4u);

  // A confirmation stops the counting; the file stays as it is.
  updater::confirm_update_healthy(app_);
  const std::string confirmed = health_file();
  // The version is the recorded one and is confirmed, so the callback answers false and the file
  // is not written again.
  updater::run_startup_health_check(app_);
  EXPECT_EQ(health_file(), confirmed);

  // The fallback names an older release: it is installed over APPIMAGE and a restart is asked.
  const fs::path installed = tmp_->path() / "Quillane.AppImage";
  // The content stands for the running shell; after the rollback the same file must hold the
  // fallback's bytes.
  std::ofstream(installed) << "0.1.205";
  ::setenv("APPIMAGE", installed.c_str(), 1);
  publish("0.1.204", "/desktop/previous.json", "0.1.204");
  // Drops the earlier error event, so that the rollback's own first event is at index 0 below.
  events_.clear();
  ASSERT_TRUE(updater::attempt_rollback(app_).ok());
  EXPECT_EQ(support::testing::read_all(installed), "0.1.204");
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(events().at(0), (std::pair<std::string, json>{"quillane://update-rollback-started", "0.1.204"}));
  // The fresh record has no installed version and a count of 0, and names 0.1.205 as the version
  // left behind.
  EXPECT_EQ(updater::read_health(app_), (updater::UpdateHealth{std::nullopt, false, 0, std::nullopt, "0.1.205"}));

  // The next launch of another version counts from 1 and keeps rolled_back_from.
  app_.version = "0.1.204";
  // Plays the start of the fallback shell: the empty installed_version differs from 0.1.204, so
  // the count begins at 1 while 0.1.205 stays noted as rolled back from.
  updater::run_startup_health_check(app_);
  EXPECT_EQ(updater::read_health(app_), (updater::UpdateHealth{"0.1.204", false, 1, std::nullopt, "0.1.205"}));
}

TEST_F(Updater, InstallationsTakeThePendingUpdate) {
  const fs::path installed = tmp_->path() / "Installee.AppImage";
  std::ofstream(installed) << "ancienne";
  ::chmod(installed.c_str(), 0755);
  ::setenv("APPIMAGE", installed.c_str(), 1);
  // With an empty slot the command fails before it installs anything or asks for a restart.
  EXPECT_EQ(updater::restart_now(app_).error(), "Aucune mise à jour prête à être installée.");
  publish("0.1.500", "/desktop/latest.json", "#!/bin/sh\necho 0.1.500\n");
  ASSERT_EQ(updater::check_once(app_), "0.1.500 trouvée, téléchargée et vérifiée");
  ASSERT_TRUE(updater::restart_now(app_).ok());
  // The package replaces the old content byte for byte, and the restart is asked for once.
  EXPECT_EQ(support::testing::read_all(installed), "#!/bin/sh\necho 0.1.500\n");
  EXPECT_EQ(restarts_, 1);
  EXPECT_FALSE(updater::pending_update_version(app_));
  EXPECT_NE(log().find("0.1.500 : installation demandée (redémarrer maintenant), écriture et lancement de l'installeur"),
            std::string::npos);

  // A failed installation drops the update.
  ASSERT_EQ(updater::check_once(app_), "0.1.500 trouvée, téléchargée et vérifiée");
  ::unsetenv("APPIMAGE");
  // With APPIMAGE unset the installation has no target and fails. The update was taken from the
  // slot beforehand, so it is gone although nothing was installed.
  const auto failed = updater::restart_now(app_);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "installation impossible : la variable APPIMAGE ne nomme pas le programme installé");
  EXPECT_FALSE(updater::pending_update_version(app_));
  EXPECT_NE(log().find("0.1.500 : installation ÉCHOUÉE (redémarrer maintenant) — installation impossible"),
            std::string::npos);
}

// Without an agent every exit is "unreachable"; three in a row raise the alert.
TEST_F(Updater, ExitRefusalsCountAcrossVersions) {
  app_.exit_question_limit = std::chrono::milliseconds(200);
  updater::install_pending_update_before_exit(app_);  // nothing pending: nothing read or written
  EXPECT_FALSE(fs::exists(tmp_->path() / "data" / "update-health.json"));
  // Each round publishes a higher version, because the count must follow exits without an
  // installation and not a single release. The running version stays the same, so nothing clears
  // the count between rounds.
  for (int i = 1; i <= 3; ++i) {
    const std::string v = "0.1.60" + std::to_string(i);
    publish(v);
    ASSERT_EQ(updater::check_once(app_), v + " trouvée, téléchargée et vérifiée");
    updater::install_pending_update_before_exit(app_);
    // Were this call counted as well, consecutive would be twice i below.
    updater::install_pending_update_before_exit(app_);  // the second call finds the slot empty
    const auto r = updater::update_exit_refusals(app_);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->consecutive, static_cast<std::uint32_t>(i));
    EXPECT_EQ(r->version, v);
    EXPECT_EQ(r->cause, "unreachable");
    // The alert is raised at the third exit in a row, not before.
    EXPECT_EQ(r->alert, i == 3);
    // A lower bound in Unix seconds, since the exact time changes with each run.
    EXPECT_GT(r->at, 1700000000u);
  }
  const std::string text = log();
  // The line break right after the reason shows that the first exit's line ends there, without an
  // alert. The third line must carry one, and the second must not.
  EXPECT_NE(text.find("0.1.601 NON installée à la fermeture — agent injoignable (agent local arrêté)\n"), std::string::npos);
  EXPECT_NE(text.find("0.1.603 NON installée à la fermeture — agent injoignable (agent local arrêté) — ALERTE : 3 "
                      "fermetures de suite sans installer\n"),
            std::string::npos);
  EXPECT_EQ(text.find("0.1.602 NON installée à la fermeture — agent injoignable (agent local arrêté) — ALERTE"),
            std::string::npos);

  // Only JSON true installs. The text "true", 1 and null are malformed answers and not refusals,
  // and an empty optional stands for the passed time limit.
  const std::pair<std::optional<agent::Outcome>, updater::ExitDecision> answers[] = {
      {agent::Outcome(json(true)), {true, "", ""}},
      {agent::Outcome(json(false)), {false, "refused", "refusée par l'agent (arrêtée, révoquée ou hors palier dans le flux signé)"}},
      {agent::Outcome(json("true")), {false, "malformed", "réponse de l'agent hors forme"}},
      {agent::Outcome(json(1)), {false, "malformed", "réponse de l'agent hors forme"}},
      {agent::Outcome(json(nullptr)), {false, "malformed", "réponse de l'agent hors forme"}},
      {std::nullopt, {false, "unreachable", "agent injoignable (délai dépassé)"}},
  };
  for (const auto& [answer, want] : answers) {
    const auto got = updater::exit_decision(answer);
    EXPECT_EQ(got.install, want.install);
    EXPECT_EQ(got.cause, want.cause);
    EXPECT_EQ(got.text, want.text);
  }
}

}  // namespace

namespace {

// The three update methods asked of the fake agent, with its one-shot rules and its call log.
class UpdaterWithAgent : public Updater {
 protected:
  // Starts the fake agent with `once`, a list of answers for each method that are used up in
  // order. Call it before the updater function under test, because without app_.agent the
  // questions are not sent.
  void start_agent(const json& once) {
    ::setenv("QUILLANE_AGENT_ENTRY", FAKE_AGENT, 1);
    ::setenv("QUILLANE_NODE_BIN", NODE_BIN, 1);
    calls_ = tmp_->path() / "data" / "calls.log";
    // SetUp has removed the data directory, so the folder for the call log has to be made again.
    fs::create_directories(calls_.parent_path());
    ::setenv("FAKE_AGENT_SCRIPT_JSON",
             json{{"methods", json::object()}, {"page", {{"once", once}, {"callLog", calls_.string()}}}}.dump().c_str(), 1);
    agent::StartOptions o;
    o.resource_dir = tmp_->path();
    o.data_dir = *app_.data_dir;
    o.app_version = app_.version;
    o.on_event = [](const std::string&, const json&) {};
    app_.agent = agent::start(std::move(o));
    ASSERT_EQ(app_.agent->start_error, "");
  }
  // The agent is stopped first, then the run time, whose timers would otherwise start another
  // automatic installation cycle. The base class unsets APPIMAGE last, when no installation task
  // should need it.
  void TearDown() override {
    agent::stop(app_.agent.get());
    rt_.shutdown();
    Updater::TearDown();
  }
  // The logged calls of `method`, each as its raw JSON line.
  std::vector<std::string> calls(const std::string& method) {
    std::vector<std::string> out;
    std::ifstream in(calls_);
    for (std::string line; std::getline(in, line);) {
      // Keeps the raw line and not the parsed object, so a test can compare the exact text that
      // was sent, key order included.
      if (json::parse(line)["method"] == method) out.push_back(line);
    }
    return out;
  }
  fs::path calls_;
};

TEST_F(UpdaterWithAgent, OnlyTheAgentsTrueInstallsWhenIdle) {
  // The text "true" and the number 1 come before the real true, so an updater that accepted either
  // would install too early. The second method first gives an interval, then an answer out of
  // form.
  start_agent({{"updateShouldInstall", {{{"result", "true"}}, {{"result", 1}}, {{"result", true}}}},
               {"updateCheckEveryMs", {{{"result", 90500}}, {{"result", -1}}}}});
  const fs::path installed = tmp_->path() / "Auto.AppImage";
  std::ofstream(installed) << "ancienne";
  ::setenv("APPIMAGE", installed.c_str(), 1);
  publish("0.1.206", "/desktop/latest.json", "0.1.206");
  ASSERT_EQ(updater::check_once(app_), "0.1.206 trouvée, téléchargée et vérifiée");

  // Shortened from 30 seconds, because the three questions need three timer cycles.
  app_.auto_install_period = std::chrono::milliseconds(100);
  updater::spawn_auto_install(app_);
  {
    std::unique_lock lock(m_);
    // In the idle path a restart is asked for after a successful installation, so a count of 1
    // also means that the file is in place.
    ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(30), [&] { return restarts_ == 1; }));
  }
  // Asked three times; only the third answer (JSON true) installed.
  const auto asked = calls("updateShouldInstall");
  ASSERT_GE(asked.size(), 3u);
  // The comparison stops before the idle time, whose value changes from run to run. nlohmann's
  // json sorts object keys, which puts "composing" first and "version" last.
  EXPECT_EQ(asked[0].rfind(R"({"method":"updateShouldInstall","params":{"composing":false,"currentVersion":"0.1.205","idleMs":)", 0), 0u) << asked[0];
  EXPECT_NE(asked[0].find(R"(,"version":"0.1.206"}})"), std::string::npos) << asked[0];
  EXPECT_EQ(support::testing::read_all(installed), "0.1.206");
  // The installation took the update, so the following cycles find an empty slot and ask nothing.
  EXPECT_FALSE(updater::pending_update_version(app_));
  EXPECT_NE(log().find("0.1.206 : installation demandée (au repos)"), std::string::npos);

  // The interval: the agent's 90.5 s, then an answer out of form.
  for (const auto& [ms, source] : {std::pair<std::int64_t, const char*>{90'500, "agent"}, {21'600'000, "défaut, réponse hors forme"}}) {
    auto slot = runtime::OneShot<updater::CheckInterval>::make();
    // The callback runs on a run-time worker, so the one-shot slot hands the interval over to the
    // test thread.
    updater::next_check_interval(app_, [slot](updater::CheckInterval i) { slot->fulfil(std::move(i)); });
    const auto got = slot->wait_for(std::chrono::seconds(30));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->every.count(), ms);
    EXPECT_EQ(got->source, source);
  }
  EXPECT_EQ(calls("updateCheckEveryMs").at(0), R"({"method":"updateCheckEveryMs","params":{"currentVersion":"0.1.205"}})");
}

TEST_F(UpdaterWithAgent, TheExitQuestionAndItsAnswers) {
  // The first exit gets the text "true", the second the boolean, so one test covers both a
  // malformed answer and an installation.
  start_agent({{"updateMayInstallAtExit", {{{"result", "true"}}, {{"result", true}}}}});
  const fs::path installed = tmp_->path() / "Sortie.AppImage";
  std::ofstream(installed) << "ancienne";
  ::setenv("APPIMAGE", installed.c_str(), 1);
  publish("0.1.207", "/desktop/latest.json", "0.1.207");
  ASSERT_EQ(updater::check_once(app_), "0.1.207 trouvée, téléchargée et vérifiée");
  updater::install_pending_update_before_exit(app_);
  EXPECT_EQ(updater::update_exit_refusals(app_)->cause, "malformed");
  // The malformed answer must leave the installed file untouched.
  EXPECT_EQ(support::testing::read_all(installed), "ancienne");

  // The first exit emptied the slot without installing, so the same version is downloaded again
  // and not reported as already pending.
  ASSERT_EQ(updater::check_once(app_), "0.1.207 trouvée, téléchargée et vérifiée");
  updater::install_pending_update_before_exit(app_);
  EXPECT_EQ(support::testing::read_all(installed), "0.1.207");
  EXPECT_EQ(updater::update_exit_refusals(app_)->consecutive, 1u);  // an installation leaves it as it was
  // The exit question sends the two versions only, without the idle time and the composing flag of
  // the idle question.
  EXPECT_EQ(calls("updateMayInstallAtExit").at(1),
            R"({"method":"updateMayInstallAtExit","params":{"currentVersion":"0.1.205","version":"0.1.207"}})");
  EXPECT_NE(log().find("0.1.207 : installation demandée (à la fermeture)"), std::string::npos);
}

}  // namespace
