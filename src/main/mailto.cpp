/*
 * Turns launch arguments into mailto URLs and hands them to the page. mailtos_from_args filters
 * the arguments by encoding and scheme and rewrites those that remain; on_launch_args appends them
 * to the shared pending list under its lock, then emits one event per URL. The window is asked to
 * take focus on every launch, even when no argument was a mailto URL.
 */
#include "main/mailto.hpp"

#include <cstdint>
#include <string_view>

namespace shell {
namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. A stray
    // continuation byte (80 to BF) matches no branch and is refused too.
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1Fu; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0Fu; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07u; }
    else return false;
    // i + extra is the index of the last continuation byte: a two-byte lead at index 4 of a 5-byte
    // string gives 5 >= 5, so it is refused before s[5] is read.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range: E0 80 80 decodes to 0,
    // below 0x800. Two-byte forms need no such check, as C2 80 already gives 0x80.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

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

std::string serialise_mailto(std::string_view rest) {
  std::string out = "mailto:";
  enum { path, query, fragment } part = path;
  for (char ch : rest) {
    auto c = static_cast<unsigned char>(ch);
    // Only the first '?' opens the query; later ones are ordinary characters. A '#' opens the
    // fragment from either earlier part, after which both signs are plain text.
    if (part == path && ch == '?') { part = query; out.push_back(ch); continue; }
    if (part != fragment && ch == '#') { part = fragment; out.push_back(ch); continue; }
    bool encode = in_c0_set(c);
    // A space inside the path stays as it is; it becomes %20 only in the query and the fragment.
    if (part == query) encode = encode || ch == ' ' || ch == '"' || ch == '<' || ch == '>';
    if (part == fragment)
      encode = encode || ch == ' ' || ch == '"' || ch == '<' || ch == '>' || ch == '`';
    if (encode) percent(out, c); else out.push_back(ch);
  }
  return out;
}

}  // namespace

std::vector<std::string> mailtos_from_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& arg : args) {
    if (!valid_utf8(arg)) continue;
    // Leading and trailing controls and spaces go, tabs and line breaks anywhere go.
    std::size_t b = 0, e = arg.size();
    while (b < e && static_cast<unsigned char>(arg[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(arg[e - 1]) <= 0x20) --e;
    std::string s;
    for (std::size_t i = b; i < e; ++i)
      if (arg[i] != '\t' && arg[i] != '\n' && arg[i] != '\r') s.push_back(arg[i]);
    // Tabs and line breaks are already gone here, so "mai\tlto:" reads as "mailto:". A scheme must
    // start with a letter, which rules out "1mailto:".
    if (s.empty() || !alpha(s[0])) continue;
    std::size_t i = 1;
    while (i < s.size() && (alpha(s[i]) || digit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
    if (i >= s.size() || s[i] != ':') continue;
    std::string scheme = s.substr(0, i);
    for (char& c : scheme)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (scheme != "mailto") continue;
    out.push_back(serialise_mailto(std::string_view(s).substr(i + 1)));
  }
  return out;
}

void on_launch_args(Shell& shell, const std::vector<std::string>& args) {
  std::vector<std::string> urls = mailtos_from_args(args);
  if (!urls.empty()) {
    {
      // Queued before being announced, so a page that answers the event by taking the pending list
      // finds the URL there. The lock is released before emit is called.
      std::lock_guard lock(shell.state.pending_mailto->lock);
      auto& list = shell.state.pending_mailto->urls;
      list.insert(list.end(), urls.begin(), urls.end());
    }
    for (const std::string& url : urls) shell.host.emit("quillane-mailto://open", url);
  }
  shell.host.focus_window();
}

}  // namespace shell
