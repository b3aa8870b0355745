// Redaction of one log line: web addresses first, then e-mail addresses.
#include <cstring>

#include "diagnostic_log/diagnostic_log.hpp"
#include "diagnostic_log/utf8.hpp"

namespace diagnostic_log {
namespace {

// Lies above U+10FFFF, so it equals no white space, quotation mark or stop character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point at `s[i]` and its length in bytes; an ill-formed byte counts as one unknown char.
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t& len) {
  len = utf8_sequence_length(s, i);
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    // The lead byte gives its low bits and each continuation byte six more: C3 A9 is (3 << 6) |
    // 0x29 = 0xE9, "é".
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: len = 1; return kInvalid;
  }
}

// The Unicode White_Space property.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Index of the first white space, « or », or ASCII character of `stops`, from `from` on.
std::size_t find_stop(std::string_view s, std::size_t from, const char* stops) {
  // Moves by whole characters, so a byte inside a longer sequence is never compared with a stop.
  // The result is s.size() when nothing stops the search.
  std::size_t i = from;
  while (i < s.size()) {
    std::size_t len = 0;
    const char32_t c = code_point_at(s, i, len);
    if (white_space(c) || c == U'«' || c == U'»') return i;
    // Zero is excluded because strchr would find it as the terminator of `stops`.
    if (c < 0x80 && c != 0 && std::strchr(stops, static_cast<int>(c)) != nullptr) return i;
    i += len;
  }
  return s.size();
}

bool scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool local_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '%' || c == '+' || c == '-';
}

bool domain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool loopback_host(std::string_view authority) {
  std::string_view host;
  if (!authority.empty() && authority.front() == '[') {
    // The brackets protect the colons of an IPv6 host: "[::1]:8080" gives "::1", while
    // "localhost:8080" is cut at its first colon.
    const std::size_t close = authority.find(']', 1);
    host = authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

std::string mask_addresses(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::string_view rest = line;
  for (;;) {
    const std::size_t sep = rest.find("://");
    if (sep == std::string_view::npos) {
      out.append(rest);
      return out;
    }
    const std::string_view prefix = rest.substr(0, sep);
    std::size_t scheme_len = 0;
    while (scheme_len < prefix.size() && scheme_char(prefix[prefix.size() - 1 - scheme_len])) ++scheme_len;
    const std::string_view after = rest.substr(sep + 3);
    const std::size_t auth_len = find_stop(after, 0, "/?#<>\"'(),;");
    const std::string_view authority = after.substr(0, auth_len);
    out.append(prefix);
    out.append("://");
    if (scheme_len == 0 || authority.empty() ||
        (authority.find('@') == std::string_view::npos && loopback_host(authority))) {
      // Going on right after "://" leaves this address as it is but still finds another one
      // further along in it.
      rest = after;
      continue;
    }
    out.append("<hôte>");
    rest = after.substr(auth_len);
    const std::size_t path_len = find_stop(rest, 0, "?#<>\"'()");
    out.append(rest.substr(0, path_len));
    rest = rest.substr(path_len);
    if (!rest.empty() && (rest.front() == '?' || rest.front() == '#')) {
      out.push_back(rest.front());
      out.append("<…>");
      // "#" is not a stop here, so a fragment after the query disappears under the same mark.
      rest = rest.substr(find_stop(rest, 1, "<>\"'()"));
    }
  }
}

// The local part is found backwards in the output, where it has already been copied, and the
// domain forwards in the input. A match takes the local part back out.
std::string mask_emails(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '@') {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t local = 0;
    while (local < out.size() && local_char(out[out.size() - 1 - local])) ++local;
    std::size_t end = i + 1;
    while (end < text.size() && domain_char(text[end])) ++end;
    std::string_view domain = text.substr(i + 1, end - i - 1);
    while (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
    // The domain needs an inner dot, so "root@localhost" is left alone.
    if (local > 0 && !domain.empty() && domain.find('.') != std::string_view::npos && domain.front() != '.') {
      out.resize(out.size() - local);
      out.append("<adresse>");
      i += 1 + domain.size();
    } else {
      out.push_back('@');
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string redact_line(std::string_view text) { return mask_emails(mask_addresses(text)); }

std::string log_line(std::chrono::system_clock::time_point t, std::string_view text) {
  std::string out = iso_utc(t);
  out.push_back(' ');
  out.append(redact_line(text));
  return out;
}

}  // namespace diagnostic_log
