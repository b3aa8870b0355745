#pragma once
// The framework's update facility: release manifests over HTTPS, packages downloaded whole into
// memory and verified with minisign as they arrive, AppImage installation, and the package kind
// that packaging marks into the executable. No window toolkit here.
//
// Use: `Checker(settings, running version)`, optionally replace its endpoints and its version
// test, `build()`, `check()`; then `download()` the release found and, later, `install()` the
// verified bytes. Everything is blocking (run it on the blocking pool) and may run on any thread;
// distinct calls share nothing. Nothing here throws; failures are `Error` values.
#include "support/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webview::updates {

// The updater settings of the compiled-in configuration.
struct Settings {
  std::vector<std::string> endpoints;  // release manifests, tried in order
  std::string pubkey;                  // Base64 of a minisign public-key file (152 characters)
  // The test program's throw-away CA, which then replaces the system's store; empty in a release.
  std::string ca_file;
  // Connections and transfers that stop moving are dropped after this (tests shorten it).
  std::chrono::seconds stall_limit{60};
};

// ---- Package kind ----

enum class PackageKind { none, deb, rpm, appimage, other };

// The kind marked into this executable by packaging (scripts/mark-package-kind.py overwrites a
// fixed marker in the file). Read once; any thread.
PackageKind package_kind();
// Reads the marker of a mark text ("deb", "rpm", "appimage", "other", anything else: none).
PackageKind kind_from_mark(std::string_view mark);
// "appimage", "deb", "rpm"; empty for the others (they have no platform key of their own).
std::string_view kind_key(PackageKind kind);

// ---- Semantic versions ----

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers
  std::string build;             // ignored by precedence
};
// Strict semantic version 2.0 text (no leading "v", no leading zeros in numbers).
std::optional<Version> parse_version(std::string_view text);
// Precedence: negative, zero or positive.
int compare(const Version& a, const Version& b);
std::string to_string(const Version& v);

// ---- Errors ----

enum class ErrorKind {
  release_not_found,  // no endpoint answered with a successful status
  connect,            // HTTP client: no connection was made
  timeout,            // HTTP client: the connection or a stalled transfer passed its limit
  http_status,        // HTTP client: an error carrying a status (`status`)
  network,            // HTTP client: any other failure, and a manifest body that is not JSON
  other,              // manifest shape, platform key, signature, download status, installation, …
};

struct Error {
  ErrorKind kind = ErrorKind::other;
  std::string text;  // the facility's error text
  long status = 0;   // with http_status
};

template <class T>
using Result = support::Result<T, Error>;

// ---- Releases ----

// A release offered by a check: what the manifest says for this platform. This is the release
// handle kept with a pending package until it is installed.
struct Release {
  std::string version;               // without leading "v"
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;                   // package for this platform
  std::string signature;             // Base64 of the package's minisign signature file
  Settings settings;                 // those of the checker that found it
  std::string running_version;
  PackageKind kind = PackageKind::none;
};

// Reads one manifest body for a running version; nothing when the release is not newer under
// `accept` (no platform lookup is made then). The platform keys tried are "linux-x86_64-<kind>"
// (when the kind has a key) and then "linux-x86_64".
using VersionTest = std::function<bool(const Version& running, const Version& offered)>;
Result<std::optional<Release>> read_manifest(std::string_view body, const Version& running, PackageKind kind,
                                             const VersionTest& accept);

class Updater;

class Checker {
 public:
  Checker(Settings settings, std::string running_version, PackageKind kind = package_kind());
  // Replaces the manifest addresses.
  Checker& endpoints(std::vector<std::string> urls);
  // Replaces "newer than the running version".
  Checker& version_test(VersionTest test);
  // Fails with "Updater does not have any endpoints set." without endpoints, and when the running
  // version or the public key does not read.
  Result<Updater> build() const;

 private:
  Settings settings_;
  std::string running_;
  PackageKind kind_;
  VersionTest test_;
};

class Updater {
 public:
  // One request per endpoint, in order, until one gives an answer: a status of 204 is "no
  // release"; another status outside 200–299 goes on to the next endpoint (none left:
  // release_not_found); a successful body is read with `read_manifest`.
  Result<std::optional<Release>> check() const;

 private:
  friend class Checker;
  Settings settings_;
  Version running_;
  std::string running_text_;
  PackageKind kind_ = PackageKind::none;
  VersionTest test_;
};

// Downloads the release's package whole into memory and verifies its signature with the
// settings' public key as the bytes arrive. `on_chunk` gets each chunk's size and the announced
// length (0 when unknown); `on_done` runs once the body is complete, before the final check.
Result<std::vector<std::uint8_t>> download(const Release& release,
                                           const std::function<void(std::size_t, std::uint64_t)>& on_chunk = {},
                                           const std::function<void()>& on_done = {});

// Installs verified package bytes: for an AppImage, the file named by `APPIMAGE` is replaced (a
// temporary file beside it, synced, given the old file's mode, renamed over it). Other kinds
// fail with a French text, and nothing is touched.
Result<void> install(const Release& release, const std::vector<std::uint8_t>& bytes);
// The same with the environment given: the AppImage path (empty: not set).
Result<void> install_appimage(const std::filesystem::path& appimage, const std::vector<std::uint8_t>& bytes);

// The program that a restart must start: the installed AppImage when this executable is marked
// as one and `APPIMAGE` names a file, else nothing (the running executable itself).
std::optional<std::filesystem::path> restart_program();

// ---- minisign ----

namespace minisign {

struct PublicKey {
  std::uint8_t key_id[8];
  std::uint8_t key[32];
};

struct Signature {
  bool prehashed = true;  // "ED"; false for the legacy "Ed"
  std::uint8_t key_id[8];
  std::uint8_t signature[64];
  std::string trusted_comment;  // without its "trusted comment: " prefix
  std::uint8_t global_signature[64];
};

// `text` is the Base64 of the whole file (the form of the settings and of the manifests).
support::Result<PublicKey> public_key_from_base64(std::string_view text);
support::Result<Signature> signature_from_base64(std::string_view text);

// Streams a package through the check: `update` with each chunk, then `finish` with the whole
// package (used only for the legacy "Ed", which signs the message itself).
class Verifier {
 public:
  Verifier(const PublicKey& key, Signature signature);
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;
  void update(const std::uint8_t* data, std::size_t n);
  // Checks the key id, the signature, the global signature over signature ‖ trusted comment and,
  // when the trusted comment has a "version:" field, that it names `version`.
  support::Status finish(const std::vector<std::uint8_t>& whole, std::string_view version);

 private:
  PublicKey key_;
  Signature sig_;
  void* hash_ = nullptr;  // libcrypto's digest context
  bool hash_ok_ = true;
};

}  // namespace minisign

}  // namespace webview::updates
