// mailto: links from the command line and from a second start: parsed as the URL standard parses
// a non-special scheme, serialised, queued and announced.
#include "default_mail/default_mail.hpp"

#include "diagnostic_log/utf8.hpp"

#include <string_view>

namespace default_mail {
namespace {

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

void percent(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

// Byte-wise percent-encoding: every byte of a non-ASCII character is above 0x7E, so encoding the
// bytes encodes the character's UTF-8 form, as the URL standard does.
bool in_c0_set(unsigned char c) { return c < 0x20 || c > 0x7E; }

// The opaque path, query and fragment of a mailto: URL, each with its own percent-encode set.
std::string serialise_mailto(std::string_view rest) {
  std::string out = "mailto:";
  enum { path, query, fragment } part = path;
  for (char ch : rest) {
    auto c = static_cast<unsigned char>(ch);
    if (part == path && ch == '?') { part = query; out.push_back(ch); continue; }
    if (part != fragment && ch == '#') { part = fragment; out.push_back(ch); continue; }
    bool encode = in_c0_set(c);
    if (part == query) encode = encode || ch == ' ' || ch == '"' || ch == '<' || ch == '>';
    if (part == fragment)
      encode = encode || ch == ' ' || ch == '"' || ch == '<' || ch == '>' || ch == '`';
    if (encode) percent(out, c); else out.push_back(ch);
  }
  return out;
}

}  // namespace

std::string entry_name() { return std::string(kIdentifier) + ".mailto.desktop"; }

std::vector<std::string> mailtos_from_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    if (!diagnostic_log::valid_utf8(arg)) continue;
    // Leading and trailing controls and spaces go, tabs and line breaks anywhere go.
    std::size_t b = 0, e = arg.size();
    while (b < e && static_cast<unsigned char>(arg[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(arg[e - 1]) <= 0x20) --e;
    std::string s;
    for (std::size_t i = b; i < e; ++i)
      if (arg[i] != '\t' && arg[i] != '\n' && arg[i] != '\r') s.push_back(arg[i]);
    if (s.empty() || !alpha(s[0])) continue;
    std::size_t i = 1;
    while (i < s.size() && (alpha(s[i]) || digit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
    if (i >= s.size() || s[i] != ':') continue;
    std::string scheme = s.substr(0, i);
    for (char& c : scheme)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (scheme != "mailto") continue;
    // After "mailto:/" the standard reads a path or an authority, with its own rules; no mail
    // link takes that form, so it is dropped rather than read in part.
    if (i + 1 < s.size() && s[i + 1] == '/') continue;
    out.push_back(serialise_mailto(std::string_view(s).substr(i + 1)));
  }
  return out;
}

void focus_window(const App& app) {
  if (app.focus_window) app.focus_window();
}

void on_opened(const App& app, const std::vector<std::string>& urls) {
  std::vector<std::string> links;
  for (const std::string& u : urls)
    if (u.rfind("mailto:", 0) == 0) links.push_back(u);
  if (links.empty()) return;
  if (app.pending) {
    std::lock_guard lock(app.pending->lock);
    app.pending->urls.insert(app.pending->urls.end(), links.begin(), links.end());
  }
  if (app.emit)
    for (const std::string& link : links) app.emit(kOpenEvent, nlohmann::json(link));
  focus_window(app);
}

void on_launch_args(const App& app, const std::vector<std::string>& args) {
  const std::vector<std::string> urls = mailtos_from_args(args);
  if (urls.empty()) return focus_window(app);
  on_opened(app, urls);
}

std::vector<std::string> take_pending_mailto(PendingMailto& state) {
  std::vector<std::string> out;
  std::lock_guard lock(state.lock);
  out.swap(state.urls);
  return out;
}

}  // namespace default_mail
