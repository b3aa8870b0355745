// The release manifest and the check request.
#include "internal.hpp"

#include <nlohmann/json.hpp>

namespace webview::updates {
namespace {

using nlohmann::json;

// Asks the configured endpoints for a release manifest and decides whether it offers an update. A
// Checker gathers the settings and builds an Updater, whose check method fills in each endpoint's
// URL, fetches it and passes the body to read_manifest. An empty optional means that there is
// nothing to install, which is a success and distinct from a Fail. Transport failures and refused
// statuses lead to the next endpoint, but the first 2xx answer settles the result, even when its
// manifest is faulty.
Fail other(std::string text) { return Fail{Error{ErrorKind::other, std::move(text), 0}}; }

// The bounds test comes first, so callers may ask about positions past the end and get false.
bool digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// Expects a range that digits has accepted. The callers read at most four digits, so the int
// cannot overflow.
int num(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// RFC 3339 date-time: 2026-12-16T03:33:02(.fraction)(Z|±hh:mm).
bool rfc3339(std::string_view s) {
  // The length test guards the direct reads of s[4] to s[16] that follow: 19 characters up to the
  // seconds, plus at least one for the zone.
  if (!digits(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2)) return false;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return false;
  if (!digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) return false;
  const int year = num(s, 0, 4), month = num(s, 5, 2), day = num(s, 8, 2);
  const int hour = num(s, 11, 2), minute = num(s, 14, 2), second = num(s, 17, 2);
  // February has 29 here; the leap year test below takes the day back in other years. 2000 is a
  // leap year, 1900 is not.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return false;
  // 60 is allowed for a leap second, whatever the time of day.
  if (hour > 23 || minute > 59 || second > 60) return false;
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // A point must be followed by at least one digit.
    if (i == start) return false;
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return i + 1 == s.size();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (!digits(s, i + 1, 2) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2)) return false;
    if (num(s, i + 1, 2) > 23 || num(s, i + 4, 2) > 59) return false;
    // The offset takes six characters and must end the text. In "2026-12-16T03:33:02.5+01:00" the
    // sign is at 21, and 21 + 6 is the length, 27.
    return i + 6 == s.size();
  }
  return false;
}

// Takes off every leading "v", in lower case only: "v1.4.0" and "vv1.4.0" both give "1.4.0".
std::string without_leading_v(std::string s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == 'v') ++n;
  return s.substr(n);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a value that contains `from` is not replaced
  // again. `from` must not be empty, as it would match at every position.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Replaces each name in three spellings: plain braces, and braces percent-encoded in upper or
// lower case, as an endpoint may have been encoded beforehand. "/{{target}}/{{current_version}}"
// with version 1.4.0 gives "/linux/1.4.0".
std::string with_placeholders(std::string url, const std::string& version, PackageKind kind) {
  const std::pair<const char*, std::string> names[] = {
      {"current_version", version}, {"target", "linux"}, {"arch", "x86_64"}, {"bundle_type", std::string(kind_key(kind))}};
  for (const auto& [name, value] : names) {
    url = replace_all(std::move(url), std::string("{{") + name + "}}", value);
    url = replace_all(std::move(url), std::string("%7B%7B") + name + "%7D%7D", value);
    url = replace_all(std::move(url), std::string("%7b%7b") + name + "%7d%7d", value);
  }
  return url;
}

}  // namespace

Error from_http(const http::Error& e) {
  switch (e.kind) {
    case http::Failure::connect: return Error{ErrorKind::connect, e.text, 0};
    case http::Failure::timeout: return Error{ErrorKind::timeout, e.text, 0};
    // Failures other than connect and timeout are merged into `network`; their text is kept.
    default: return Error{ErrorKind::network, e.text, 0};
  }
}

namespace {

// A manifest is small: a longer body is not one.
constexpr std::size_t kManifestLimit = 4u << 20;

}  // namespace

std::string user_agent() { return "quillane-webview-updater/1.0"; }

Result<std::optional<Release>> read_manifest(std::string_view body, const Version& running, PackageKind kind,
                                             const VersionTest& accept) {
  // With exceptions turned off, bad JSON gives a discarded value, which must be tested before any
  // other use.
  const json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) return Fail{Error{ErrorKind::network, "réponse du serveur de mises à jour : JSON illisible", 0}};
  if (!doc.is_object()) return other("réponse du serveur de mises à jour : un objet JSON est attendu");
  // "name" stands in only when "version" is absent; a "version" of the wrong type is an error, not
  // a reason to look at "name".
  const json* version = doc.contains("version") ? &doc["version"] : doc.contains("name") ? &doc["name"] : nullptr;
  if (version == nullptr || !version->is_string()) {
    return other("réponse du serveur de mises à jour : champ `version` absent ou qui n'est pas un texte");
  }
  const std::string version_text = without_leading_v(version->get<std::string>());
  const auto offered = parse_version(version_text);
  if (!offered) return other("réponse du serveur de mises à jour : version illisible « " + version_text + " »");
  Release r;
  r.version = version_text;
  if (const auto it = doc.find("notes"); it != doc.end() && !it->is_null()) {
    if (!it->is_string()) return other("réponse du serveur de mises à jour : `notes` n'est pas un texte");
    r.notes = it->get<std::string>();
  }
  if (const auto it = doc.find("pub_date"); it != doc.end() && !it->is_null()) {
    if (!it->is_string() || !rfc3339(it->get_ref<const std::string&>())) {
      return other("réponse du serveur de mises à jour : `pub_date` n'est pas une date RFC 3339");
    }
    r.pub_date = it->get<std::string>();
  }
  // Placed after the common fields and before the download fields: a release that is not wanted
  // needs no entry for this platform, but a bad date or bad notes are still reported.
  if (!accept(running, *offered)) return std::optional<Release>();

  if (const auto platforms = doc.find("platforms"); platforms != doc.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return other("réponse du serveur de mises à jour : `platforms` n'est pas un objet");
    std::vector<std::string> keys;
    // The key with the package kind goes first, so an entry made for this kind wins over the
    // general one. A kind without a key uses the general one alone.
    if (!kind_key(kind).empty()) keys.push_back("linux-x86_64-" + std::string(kind_key(kind)));
    keys.push_back("linux-x86_64");
    for (const std::string& key : keys) {
      const auto entry = platforms->find(key);
      if (entry == platforms->end() || !entry->is_object()) continue;
      const auto url = entry->find("url");
      const auto sig = entry->find("signature");
      // An incomplete entry counts as absent, and the next key is tried.
      if (url == entry->end() || sig == entry->end() || !url->is_string() || !sig->is_string()) continue;
      r.url = url->get<std::string>();
      r.signature = sig->get<std::string>();
      return std::optional<Release>(std::move(r));
    }
    std::string names;
    for (const std::string& key : keys) names += (names.empty() ? "" : ", ") + key;
    // Once `platforms` is an object, the top-level `url` and `signature` are not used as a
    // fallback.
    return other("la réponse du serveur de mises à jour n'a pas d'entrée pour cette plateforme (" + names + ")");
  }
  const auto url = doc.find("url");
  if (url == doc.end() || !url->is_string()) return other("the `url` field was not set on the updater response");
  const auto sig = doc.find("signature");
  if (sig == doc.end() || !sig->is_string()) return other("the `signature` field was not set on the updater response");
  r.url = url->get<std::string>();
  r.signature = sig->get<std::string>();
  return std::optional<Release>(std::move(r));
}

// The default test accepts only a strictly newer version; an equal or older one is no update.
// version_test replaces it, for instance to allow going back.
Checker::Checker(Settings settings, std::string running_version, PackageKind kind)
    : settings_(std::move(settings)), running_(std::move(running_version)), kind_(kind),
      test_([](const Version& running, const Version& offered) { return compare(offered, running) > 0; }) {}

Checker& Checker::endpoints(std::vector<std::string> urls) {
  settings_.endpoints = std::move(urls);
  return *this;
}

Checker& Checker::version_test(VersionTest test) {
  test_ = std::move(test);
  return *this;
}

// Parses the running version once, so that check cannot fail on it later. The Updater receives
// copies, and later changes to this Checker do not reach it.
Result<Updater> Checker::build() const {
  if (settings_.endpoints.empty()) return other("Updater does not have any endpoints set.");
  const auto running = parse_version(running_);
  if (!running) return other("version de ce programme illisible « " + running_ + " »");
  Updater u;
  u.settings_ = settings_;
  u.running_ = *running;
  u.running_text_ = running_;
  u.kind_ = kind_;
  u.test_ = test_;
  return u;
}

Result<std::optional<Release>> Updater::check() const {
  auto client = http::Client::make();
  if (!client) return Fail{from_http(client.error())};
  std::optional<Error> last_error;
  for (const std::string& endpoint : settings_.endpoints) {
    http::Options options;
    options.follow_redirects = true;
    options.ca_file = settings_.ca_file;
    options.stall_limit = settings_.stall_limit;
    options.user_agent = user_agent();
    options.headers = {{"Accept", "application/json"}};
    // Fresh for each endpoint, as the handlers below write to them by reference; a status or
    // partial body from the previous one must not carry over.
    long status = 0;
    std::string body;
    bool too_long = false;
    const http::Handlers handlers{
        [&status](const http::Head& head) {
          status = head.status;
          return true;
        },
        [&](const char* data, std::size_t n) {
          if (status < 200 || status > 299) return true;  // read past, unused
          // Tested before appending, so the body never exceeds 4 << 20 = 4194304 bytes. Returning
          // false stops the transfer.
          if (body.size() + n > kManifestLimit) {
            too_long = true;
            return false;
          }
          body.append(data, n);
          return true;
        },
    };
    const auto got = client->get(with_placeholders(endpoint, running_text_, kind_), options, handlers);
    // Tested before `got`, so the precise reason is reported whatever the client returns for a
    // transfer stopped by its handler.
    if (too_long) {
      last_error = Error{ErrorKind::network, "réponse du serveur de mises à jour trop longue", 0};
      continue;
    }
    if (!got) {
      last_error = from_http(got.error());
      continue;
    }
    // The server's way of saying that there is no update: the remaining endpoints are not asked.
    if (status == 204) return std::optional<Release>();
    // Leaves last_error as it is. If every endpoint answers this way the result is
    // release_not_found, but a transport failure from any of them is reported instead.
    if (status < 200 || status > 299) continue;
    auto read = read_manifest(body, running_, kind_, test_);
    if (!read) return read;
    // read_manifest sets only what the manifest says; the context of this check is added here, so
    // the Release carries it along.
    if (*read) {
      (*read)->settings = settings_;
      (*read)->running_version = running_text_;
      (*read)->kind = kind_;
    }
    return read;
  }
  if (last_error) return Fail{*last_error};
  return Fail{Error{ErrorKind::release_not_found, "aucune version valide n'a été obtenue du serveur de mises à jour", 0}};
}

}  // namespace webview::updates
