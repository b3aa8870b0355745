// The update facility: versions, manifests, minisign signatures (made by Debian's minisign), the
// check and the download against a loopback HTTPS server, and the AppImage installation.
#include "update_fixture.hpp"
#include "webview/updates.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace up = webview::updates;
using nlohmann::json;

// Takes the updater through its stages: versions are parsed and ordered, a manifest is reduced to
// a release or to no release, a package is downloaded and its signature verified, and the bytes
// are written over an installed AppImage. The pure parts run on tables of cases. The Facility
// tests share one HTTPS server and one temporary directory, and set the server's routes before
// calling the updater. Results keep three outcomes apart: a failure with a kind and a text,
// success without a release, and success with one.
TEST(Versions, ReadStrictlyAndOrderedByPrecedence) {
  // Each text breaks a rule of semantic versioning: a missing part, a leading zero (also in a
  // numeric pre-release part, as in "1.2.3-01"), an empty identifier, or a character that is not
  // allowed, such as the "v", the space or the "é".
  for (const char* bad : {"", "1", "1.2", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b", "v1.2.3",
                          "1.2.3 ", "1.2.x", "1.2.3-é"}) {
    EXPECT_FALSE(up::parse_version(bad)) << bad;
  }
  // In ascending order. Numeric identifiers compare as numbers (beta.2 before beta.11) and come
  // before words (alpha.1 before alpha.beta), and a pre-release comes before its release
  // (0.1.206-rc.1 before 0.1.206).
  const char* chain[] = {"0.1.205",         "0.1.206-alpha",  "0.1.206-alpha.1", "0.1.206-alpha.beta",
                         "0.1.206-beta",    "0.1.206-beta.2", "0.1.206-beta.11", "0.1.206-rc.1",
                         "0.1.206",         "0.2.0",          "1.0.0",           "10.0.0"};
  // Compares neighbours in both directions, so a comparison that ignores the order of its
  // arguments fails too. The twelve entries give eleven pairs.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    const auto a = up::parse_version(chain[i]), b = up::parse_version(chain[i + 1]);
    ASSERT_TRUE(a && b) << chain[i];
    EXPECT_LT(up::compare(*a, *b), 0) << chain[i] << " < " << chain[i + 1];
    EXPECT_GT(up::compare(*b, *a), 0) << chain[i + 1] << " > " << chain[i];
  }
  const auto built = up::parse_version("1.2.3-rc.1+build.7");
  ASSERT_TRUE(built);
  EXPECT_EQ(up::to_string(*built), "1.2.3-rc.1+build.7");
  EXPECT_EQ(up::compare(*built, *up::parse_version("1.2.3-rc.1")), 0);  // build parts do not count
}

TEST(Manifest, FieldsAndPlatformKeys) {
  const auto running = *up::parse_version("0.1.205");
  // The running version comes first and the offered one second. With 0.1.205 running, 0.1.300
  // passes and 0.1.9 does not, since 9 is below 205 as a number.
  const up::VersionTest newer = [](const up::Version& r, const up::Version& o) { return up::compare(o, r) > 0; };
  // The deb entry has no signature on purpose: a deb installation must then fall back to the plain
  // "linux-x86_64" entry.
  const json platforms = {{"linux-x86_64", {{"url", "https://h/plain"}, {"signature", "c2ln"}}},
                          {"linux-x86_64-appimage", {{"url", "https://h/appimage"}, {"signature", "c2ln"}}},
                          {"linux-x86_64-deb", {{"url", "https://h/deb"}}}};
  struct Case {
    const char* what;
    json manifest;
    up::PackageKind kind;
    const char* version;  // null: no release
    const char* url;      // with a release
    const char* error;    // a failure's text (prefix), else null
  };
  // Two cases fix the order of reading. The older version carries an unusable "platforms" and
  // still gives no release, so the version is judged before the platforms are read. The bad date
  // comes with an older version and still fails, so the date is checked before that judgement.
  const Case cases[] = {
      {"leading v's dropped", {{"version", "vv0.1.300"}, {"url", "https://h/p"}, {"signature", "s"}}, up::PackageKind::none, "0.1.300", "https://h/p", nullptr},
      {"name in place of version", {{"name", "0.1.301"}, {"url", "https://h/p"}, {"signature", "s"}}, up::PackageKind::none, "0.1.301", "https://h/p", nullptr},
      {"the same version", {{"version", "0.1.205"}}, up::PackageKind::none, nullptr, nullptr, nullptr},
      {"an older one", {{"version", "v0.1.9"}, {"platforms", 3}}, up::PackageKind::none, nullptr, nullptr, nullptr},
      {"kind key first", {{"version", "0.2.0"}, {"platforms", platforms}}, up::PackageKind::appimage, "0.2.0", "https://h/appimage", nullptr},
      {"no kind: the plain key", {{"version", "0.2.0"}, {"platforms", platforms}}, up::PackageKind::none, "0.2.0", "https://h/plain", nullptr},
      {"incomplete kind entry", {{"version", "0.2.0"}, {"platforms", platforms}}, up::PackageKind::deb, "0.2.0", "https://h/plain", nullptr},
      {"no matching key", {{"version", "0.2.0"}, {"platforms", {{"darwin-aarch64", {{"url", "u"}, {"signature", "s"}}}}}}, up::PackageKind::appimage, nullptr, nullptr, "la réponse du serveur de mises à jour n'a pas d'entrée pour cette plateforme (linux-x86_64-appimage, linux-x86_64)"},
      {"url missing", {{"version", "0.2.0"}, {"signature", "s"}}, up::PackageKind::none, nullptr, nullptr, "the `url` field was not set on the updater response"},
      {"signature missing", {{"version", "0.2.0"}, {"url", "u"}}, up::PackageKind::none, nullptr, nullptr, "the `signature` field was not set on the updater response"},
      {"version not semantic", {{"version", "0.2"}}, up::PackageKind::none, nullptr, nullptr, "réponse du serveur de mises à jour : version illisible"},
      {"version not a text", {{"version", 2}}, up::PackageKind::none, nullptr, nullptr, "réponse du serveur de mises à jour : champ `version`"},
      {"good date", {{"version", "0.2.0"}, {"pub_date", "2026-12-16T03:33:02.5+01:00"}, {"url", "u"}, {"signature", "s"}}, up::PackageKind::none, "0.2.0", "u", nullptr},
      {"bad date", {{"version", "0.1.0"}, {"pub_date", "2026-02-30T03:33:02Z"}}, up::PackageKind::none, nullptr, nullptr, "réponse du serveur de mises à jour : `pub_date`"},
      {"not an object", json::array(), up::PackageKind::none, nullptr, nullptr, "réponse du serveur de mises à jour : un objet JSON"},
  };
  for (const Case& c : cases) {
    const auto r = up::read_manifest(c.manifest.dump(), running, c.kind, newer);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error().kind, up::ErrorKind::other) << c.what;
      // rfind(text, 0) tests for a prefix, which leaves room for detail after the fixed part of
      // the message.
      EXPECT_EQ(r.error().text.rfind(c.error, 0), 0u) << c.what << ": " << r.error().text;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text;
    // Nothing to install is a success with an empty value, not an error.
    if (!c.version) {
      EXPECT_FALSE(*r) << c.what;
      continue;
    }
    ASSERT_TRUE(*r) << c.what;
    EXPECT_EQ((*r)->version, c.version) << c.what;
    EXPECT_EQ((*r)->url, c.url) << c.what;
  }
  // Text cut off in the middle is not JSON and is reported as a network error, whereas valid JSON
  // with wrong content gives kind other in the cases above.
  const auto not_json = up::read_manifest("{\"version\":", running, up::PackageKind::none, newer);
  ASSERT_FALSE(not_json.ok());
  EXPECT_EQ(not_json.error().kind, up::ErrorKind::network);
}

// Packages served by a loopback HTTPS server, signed by Debian's minisign with the test key.
class Facility : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so routes and recorded requests carry over from one test to the
  // next. A test that counts requests must call forget_requests first.
  static void SetUpTestSuite() {
    tmp_ = new support::testing::TempDir("updates-test");
    server_ = new update_fixture::Server(tmp_->path() / "server");
  }
  static void TearDownTestSuite() {
    // The server goes first because its files live in the temporary directory.
    delete server_;
    delete tmp_;
  }

  // Points at the loopback server and names its CA file, so that the HTTPS connection can be
  // verified.
  up::Settings settings() const {
    up::Settings s;
    s.endpoints = {server_->origin() + "/desktop/latest.json"};
    s.pubkey = update_fixture::test_pubkey();
    s.ca_file = server_->ca_file();
    return s;
  }
  // A stub package, as the server will serve it.
  fs::path package(const std::string& name, const std::string& content) {
    const fs::path p = tmp_->path() / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // route is set. The route names the file rather than its bytes, and the tampering cases below
    // change the file after this point.
    std::ofstream(p, std::ios::binary) << content;
    server_->route("/p/" + name, {{"file", p.string()}});
    return p;
  }
  // Builds a release by hand, so a download can be tested without a check before it.
  up::Release release(const std::string& name, const std::string& signature, const std::string& version = "0.1.300") {
    up::Release r;
    r.version = version;
    r.url = server_->origin() + "/p/" + name;
    r.signature = signature;
    r.settings = settings();
    return r;
  }

  static support::testing::TempDir* tmp_;
  static update_fixture::Server* server_;
};

support::testing::TempDir* Facility::tmp_ = nullptr;
update_fixture::Server* Facility::server_ = nullptr;

TEST_F(Facility, TheCheckAsksTheEndpointAndReadsItsAnswer) {
  up::Checker checker(settings(), "0.1.205", up::PackageKind::appimage);
  auto updater = checker.build();
  ASSERT_TRUE(updater.ok());
  // Status 204 is the server's way of saying that there is no update: the check succeeds with no
  // release.
  server_->route("/desktop/latest.json", {{"status", 204}});
  // Clears earlier requests so that at(0) below is the one sent by this check.
  server_->forget_requests();
  auto none = updater->check();
  ASSERT_TRUE(none.ok()) << none.error().text;
  EXPECT_FALSE(*none);
  const auto request = server_->requests().at(0);
  std::map<std::string, std::string> headers;
  for (const auto& h : request["headers"]) headers[h[0]] = h[1];
  EXPECT_EQ(headers["Accept"], "application/json");
  // Compares the fixed prefix and leaves the version after the slash open.
  EXPECT_EQ(headers["User-Agent"].rfind("quillane-webview-updater/", 0), 0u);

  // The same updater is used again, so each check must ask the server afresh to see the new route.
  server_->route("/desktop/latest.json", {{"status", 503}});
  auto unavailable = updater->check();
  ASSERT_FALSE(unavailable.ok());
  EXPECT_EQ(unavailable.error().kind, up::ErrorKind::release_not_found);

  // The single platform key matches the checker's appimage kind, and that kind must come back in
  // the release. The "v" in front of the version is dropped.
  const json manifest = {{"version", "v0.1.300"},
                         {"notes", "Nouveautés"},
                         {"platforms", {{"linux-x86_64-appimage", {{"url", "https://x/p"}, {"signature", "s"}}}}}};
  server_->route("/desktop/latest.json", {{"status", 200}, {"body", manifest.dump()}});
  auto found = updater->check();
  ASSERT_TRUE(found.ok() && *found);
  EXPECT_EQ((*found)->version, "0.1.300");
  EXPECT_EQ((*found)->notes, "Nouveautés");
  EXPECT_EQ((*found)->kind, up::PackageKind::appimage);

  // Another manifest address and a test that takes every version (the rollback's checker).
  server_->route("/desktop/previous.json", {{"status", 200}, {"body", json{{"version", "0.1.100"}, {"url", "u"}, {"signature", "s"}}.dump()}});
  // The custom endpoint replaces the one from settings(), and a test that returns true lets
  // 0.1.100 through although 0.1.205 is running.
  auto fallback = up::Checker(settings(), "0.1.205")
                      .endpoints({server_->origin() + "/desktop/previous.json"})
                      .version_test([](const up::Version&, const up::Version&) { return true; })
                      .build();
  ASSERT_TRUE(fallback.ok());
  auto older = fallback->check();
  ASSERT_TRUE(older.ok() && *older);
  EXPECT_EQ((*older)->version, "0.1.100");

  // Missing endpoints are reported by build(), before any check can be made.
  auto no_endpoint = up::Checker(up::Settings{}, "0.1.205").build();
  ASSERT_FALSE(no_endpoint.ok());
  EXPECT_EQ(no_endpoint.error().text, "Updater does not have any endpoints set.");
}

TEST_F(Facility, PackagesAreAcceptedOnlyWithAGoodSignatureOfThisKey) {
  const std::string content = "#!/bin/sh\necho paquet\n";
  const fs::path good = package("bon.AppImage", content);
  const std::string other_key = update_fixture::other_key(tmp_->path() / "other");
  // The same signature file with one byte of its key id changed (the signature bytes are right).
  const auto with_key_id = [](const std::string& b64, std::uint8_t flip) {
    // The signature travels as base64 of a whole minisign file. That file has four lines: a
    // comment, the base64 signature, the trusted comment and the global signature. Only the second
    // line is taken apart here.
    const fs::path dir = tmp_->path();
    update_fixture::sh("printf '%s' '" + b64 + "' | base64 -d > '" + (dir / "kid.minisig").string() + "'");
    std::string lines[4];
    std::istringstream in(support::testing::read_all(dir / "kid.minisig"));
    for (auto& l : lines) std::getline(in, l);
    update_fixture::sh("printf '%s' '" + lines[1] + "' | base64 -d > '" + (dir / "kid.raw").string() + "'");
    std::string bytes = support::testing::read_all(dir / "kid.raw");
    // The decoded line starts with two bytes for the algorithm, then eight for the key id, so
    // index 2 is the first byte of the id. XOR with a nonzero flip is certain to change it.
    bytes[2] = static_cast<char>(bytes[2] ^ flip);
    support::testing::write_all(dir / "kid.raw", bytes);
    // Puts the file together again with the other three lines untouched.
    std::ofstream(dir / "kid.minisig") << lines[0] << "\n" << update_fixture::base64_file(dir / "kid.raw") << "\n"
                                       << lines[2] << "\n" << lines[3] << "\n";
    return update_fixture::base64_file(dir / "kid.minisig");
  };
  // A separate file with the same content, so that changing it does not disturb the cases that use
  // the good package.
  const fs::path tampered = package("altere.AppImage", content);

  struct Case {
    std::string what;
    std::string name;
    std::string signature;
    std::string version;
    const char* error;  // null: accepted
  };
  const std::string ed = update_fixture::sign(good);
  // "-l" makes minisign sign the file itself instead of its hash, and both forms must be accepted.
  // A version field in the trusted comment must match the release, with or without a "v": 0.1.299
  // is refused for 0.1.300 although the signature is right. A changed key id is reported as
  // another key, not as a bad signature.
  std::vector<Case> cases = {
      {"prehashed ED", "bon.AppImage", ed, "0.1.300", nullptr},
      {"legacy Ed", "bon.AppImage", update_fixture::sign(good, "-l"), "0.1.300", nullptr},
      {"version field", "bon.AppImage", update_fixture::sign(good, "-t 'version:0.1.300\tfichier:bon'"), "0.1.300", nullptr},
      {"version field with v", "bon.AppImage", update_fixture::sign(good, "-t 'version:v0.1.300'"), "0.1.300", nullptr},
      {"version field of another release", "bon.AppImage", update_fixture::sign(good, "-t 'version:0.1.299'"), "0.1.300",
       "signature du paquet faite pour la version 0.1.299, pas 0.1.300"},
      {"another key", "bon.AppImage", update_fixture::sign(good, "", other_key), "0.1.300",
       "signature du paquet faite avec une autre clé"},
      {"key id changed", "bon.AppImage", with_key_id(ed, 1), "0.1.300", "signature du paquet faite avec une autre clé"},
      {"not a signature", "bon.AppImage", "bm9u", "0.1.300", "signature du paquet illisible"},
  };
  // The signature of the good bytes over a package with one byte changed.
  const std::string tampered_sig = update_fixture::sign(tampered);
  // The first line takes indexes 0 to 9, so index 10 is the "e" of "echo", which becomes "d". The
  // length stays the same and just the content differs.
  std::string changed = content;
  changed[10] = static_cast<char>(changed[10] ^ 1);
  std::ofstream(tampered, std::ios::binary) << changed;
  cases.push_back({"tampered byte", "altere.AppImage", tampered_sig, "0.1.300", "signature du paquet invalide"});
  // The legacy signature must also cover the good bytes, so the lambda restores them, signs, and
  // puts the changed bytes back. The file has to end up changed, because the downloads start after
  // the whole table is built.
  cases.push_back({"tampered byte, legacy", "altere.AppImage", [&] {
                     std::ofstream(tampered, std::ios::binary) << content;
                     const std::string s = update_fixture::sign(tampered, "-l");
                     std::ofstream(tampered, std::ios::binary) << changed;
                     return s;
                   }(), "0.1.300", "signature du paquet invalide"});
  for (const Case& c : cases) {
    const auto bytes = up::download(release(c.name, c.signature, c.version));
    if (!c.error) {
      ASSERT_TRUE(bytes.ok()) << c.what << ": " << bytes.error().text;
      // The downloaded bytes are compared in full, not just the status.
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content) << c.what;
    } else {
      ASSERT_FALSE(bytes.ok()) << c.what;
      EXPECT_EQ(bytes.error().kind, up::ErrorKind::other) << c.what;
      EXPECT_EQ(bytes.error().text.rfind(c.error, 0), 0u) << c.what << ": " << bytes.error().text;
    }
  }

  // Through an HTTPS proxy from the environment, the package arrives the same.
  {
    // The no_proxy variables are cleared because they could exempt the loopback address.
    // https_proxy is removed right after the download, so later requests go direct again.
    update_fixture::Proxy proxy(tmp_->path() / "proxy.log");
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    ::setenv("https_proxy", proxy.url().c_str(), 1);
    const auto bytes = up::download(release("bon.AppImage", update_fixture::sign(good)));
    ::unsetenv("https_proxy");
    ASSERT_TRUE(bytes.ok()) << bytes.error().text;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
    // One recorded target shows that the package really passed through the proxy.
    EXPECT_EQ(proxy.targets().size(), 1u);
  }

  // A trusted comment changed after signing breaks the global signature.
  {
    // Called for the .minisig file it leaves beside the package; the returned text is not needed.
    update_fixture::sign(good);
    const std::string file = support::testing::read_all(good.string() + ".minisig");
    std::string lines[4];
    std::istringstream in(file);
    for (auto& l : lines) std::getline(in, l);
    const fs::path f = tmp_->path() / "comment.minisig";
    // Replaces the third line alone. The global signature on the fourth covers the trusted comment
    // and no longer fits, while the package signature is still right. The new comment names the
    // correct version, so the refusal cannot come from the version rule.
    std::ofstream(f) << lines[0] << "\n" << lines[1] << "\ntrusted comment: version:0.1.300\n" << lines[3] << "\n";
    const auto bytes = up::download(release("bon.AppImage", update_fixture::base64_file(f)));
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().text, "signature du commentaire de confiance invalide");
  }

  // No request at all without a key or with an unreadable signature.
  server_->forget_requests();
  // The signature is a good one, so the empty key is the sole reason for the refusal. The empty
  // request list below shows that this is decided before any network traffic.
  up::Release keyless = release("bon.AppImage", ed);
  keyless.settings.pubkey.clear();
  const auto refused = up::download(keyless);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "aucune clé publique de mise à jour dans ce programme : paquet refusé");
  EXPECT_TRUE(server_->requests().empty());

  // A status outside 200–299: the facility's network text, between backquotes.
  const auto missing = up::download(release("absent.AppImage", ed));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "`Download request failed with status: 404 Not Found`");
  // The failed request was recorded too, and its headers show that a package is asked for as raw
  // bytes, unlike the JSON of the check.
  std::map<std::string, std::string> headers;
  const auto last = server_->requests().back();
  for (const auto& h : last["headers"]) headers[h[0]] = h[1];
  EXPECT_EQ(headers["Accept"], "application/octet-stream") << last.dump();
}

// A transfer that stops moving ends as a time-out rather than holding its caller.
TEST_F(Facility, AStalledDownloadEndsAsATimeOut) {
  // The body is much longer than the 100 bytes given to stall_after, so the transfer cannot be
  // complete when it stops.
  const fs::path p = package("lent.AppImage", std::string(4096, 'x'));
  server_->route("/p/lent.AppImage", {{"file", p.string()}, {"stall_after", 100}});
  up::Release r = release("lent.AppImage", update_fixture::sign(p));
  // A short limit keeps the test quick; it applies to this release's copy of the settings.
  r.settings.stall_limit = std::chrono::seconds(1);
  const auto bytes = up::download(r);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().kind, up::ErrorKind::timeout) << bytes.error().text;
}

TEST_F(Facility, TheAppImageIsReplacedInPlaceWithItsMode) {
  const fs::path dir = tmp_->path() / "installed";
  fs::create_directories(dir);
  const fs::path app = dir / "Quillane.AppImage";
  // Old content and the unusual mode 0750 make it visible whether the content was replaced and the
  // mode kept.
  std::ofstream(app) << "ancien";
  ::chmod(app.c_str(), 0750);
  const fs::path link = dir / "lien";
  fs::create_symlink(app, link);
  const std::vector<std::uint8_t> bytes = {'n', 'o', 'u', 'v', 'e', 'a', 'u'};
  // Installs through the symbolic link: the file behind it must change, and the link must remain a
  // link.
  ASSERT_TRUE(up::install_appimage(link, bytes).ok());
  EXPECT_EQ(support::testing::read_all(app), "nouveau");
  EXPECT_TRUE(fs::is_symlink(link));
  struct stat st;
  ASSERT_EQ(::stat(app.c_str(), &st), 0);
  // The mask removes the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // The two entries are the AppImage and the link "lien".
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no temporary left

  // Installation replaces an existing file; with none at that path it fails and creates nothing.
  const auto absent = up::install_appimage(dir / "absent", bytes);
  ASSERT_FALSE(absent.ok());
  EXPECT_FALSE(fs::exists(dir / "absent"));

  // Without APPIMAGE, or for another kind, nothing is touched.
  up::Release r;
  // The kind is right here, so the missing APPIMAGE variable alone causes the failure.
  r.kind = up::PackageKind::appimage;
  ::unsetenv("APPIMAGE");
  const auto unset = up::install(r, bytes);
  ASSERT_FALSE(unset.ok());
  EXPECT_EQ(unset.error().text, "installation impossible : la variable APPIMAGE ne nomme pas le programme installé");
  // Now the reverse: APPIMAGE names a real file but the kind is wrong. The content read at the end
  // must still be "nouveau" from the first installation.
  r.kind = up::PackageKind::none;
  ::setenv("APPIMAGE", app.c_str(), 1);
  EXPECT_FALSE(up::install(r, bytes).ok());
  ::unsetenv("APPIMAGE");
  EXPECT_EQ(support::testing::read_all(app), "nouveau");
}

// Marks are matched exactly, with case: "deb" is a kind but "Deb" reads as none. "other" is a kind
// of its own and not the result for an unknown mark.
TEST(PackageKind, MarksReadAsKinds) {
  EXPECT_EQ(up::kind_from_mark("deb"), up::PackageKind::deb);
  EXPECT_EQ(up::kind_from_mark("rpm"), up::PackageKind::rpm);
  EXPECT_EQ(up::kind_from_mark("appimage"), up::PackageKind::appimage);
  EXPECT_EQ(up::kind_from_mark("other"), up::PackageKind::other);
  EXPECT_EQ(up::kind_from_mark("none"), up::PackageKind::none);
  EXPECT_EQ(up::kind_from_mark("Deb"), up::PackageKind::none);
  EXPECT_EQ(up::package_kind(), up::PackageKind::none);  // this test program is not marked
}

}  // namespace
