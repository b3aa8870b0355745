// Answers for the own scheme: lookup in the asset table, decoding, typing and the policy header.
#include "webview/serve.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace webview {
namespace {

// Turns a raw request path into a complete response from the asset table. serve decodes the
// percent escapes, looks the asset up with fallbacks, decompresses its Brotli data, then derives
// the media type and, for HTML, the policy header. Each step works on the result of the one
// before: type and policy follow the asset that was found, not the path that was asked for.
// Nothing here keeps state between calls, and the table is only read.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces every invalid UTF-8 sequence by U+FFFD, one per maximal invalid prefix.
std::string utf8_lossy(const std::string& in) {
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    // Bounds of the second byte. They are narrowed after E0 and F0 to refuse overlong forms, after
    // ED to refuse surrogates, and after F4 to stay at or below U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    // A stray continuation byte, C0, C1 or F5 and above cannot start a sequence, so it is replaced
    // alone.
    if (len == 0) { out += kReplacement; ++i; continue; }
    std::size_t k = 1;
    for (; k < len && i + k < n; ++k) {
      const unsigned char b = s[i + k];
      const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
      if (b < min || b > max) break;
    }
    if (k == len) {
      out.append(in, i, len);
      i += len;
    } else {
      out += kReplacement;
      // Skips only the bytes that fitted, so the one that broke the sequence is read again as a
      // possible start: E2 82 41 gives one U+FFFD, then "A".
      i += k;
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Binary search, so table.assets must be sorted by path in std::string order; in an unsorted
// table, assets that are present could be missed.
const Asset* exact(const AssetTable& table, std::string_view path) {
  auto it = std::lower_bound(table.assets.begin(), table.assets.end(), path,
                             [](const Asset& a, std::string_view p) { return a.path < p; });
  if (it != table.assets.end() && it->path == path) return &*it;
  return nullptr;
}

// Compares the first 16 characters in lower case after leading blanks. The longer of the two
// prefixes has 14, so 16 are enough.
bool looks_like_html(std::span<const std::uint8_t> content) {
  std::string head;
  for (std::size_t i = 0; i < content.size() && head.size() < 16; ++i) {
    const char c = static_cast<char>(content[i]);
    if (head.empty() && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) continue;
    head += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

}  // namespace

std::string percent_decode(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside the path. A "%" that is cut short or followed by other
    // characters is kept as it stands: "a%2" stays "a%2", while "a%20b" becomes "a b".
    if (path[i] == '%' && i + 2 < path.size()) {
      const int h = hex_value(path[i + 1]), l = hex_value(path[i + 2]);
      if (h >= 0 && l >= 0) {
        bytes += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    bytes += path[i];
  }
  // Checked after all escapes are decoded, since one character may be spread over several of them,
  // as in "%C3%A9".
  return utf8_lossy(bytes);
}

// Tries the path itself, then with ".html", then with "/index.html", and at last the root page.
// For "docs" that is "/docs", "/docs.html", "/docs/index.html" and "/index.html". An unknown path
// therefore gets the root page, and null comes back only when the table lacks that too.
const Asset* find_asset(const AssetTable& table, std::string_view decoded_path) {
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) about "/" + string at -O3.
  std::string candidate;
  // 12 is the leading slash plus the 11 characters of "/index.html", so the candidates fit without
  // another allocation.
  candidate.reserve(decoded_path.size() + 12);
  candidate.append("/").append(decoded_path);
  if (const Asset* a = exact(table, candidate)) return a;
  const std::size_t base = candidate.size();
  for (std::string_view suffix : {std::string_view(".html"), std::string_view("/index.html")}) {
    // Cuts off the suffix of the previous try.
    candidate.resize(base);
    candidate.append(suffix);
    if (const Asset* a = exact(table, candidate)) return a;
  }
  return exact(table, "/index.html");
}

// The extension decides first, with case respected; the content is looked at only when no
// extension matches. It must be the decoded content, as compressed bytes would not show the HTML
// prefix.
std::string media_type(std::string_view path, std::span<const std::uint8_t> content) {
  struct Kind {
    std::string_view ext, type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
      {".json", "application/json"},         {".svg", "image/svg+xml"},
      {".png", "image/png"},                 {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},               {".webp", "image/webp"},
      {".ico", "image/x-icon"},              {".woff2", "font/woff2"},
      {".woff", "font/woff"},                {".ttf", "font/ttf"},
      {".md", "text/markdown; charset=utf-8"}, {".txt", "text/plain; charset=utf-8"},
  };
  for (const Kind& k : kKinds) {
    if (ends_with(path, k.ext)) return std::string(k.type);
  }
  if (looks_like_html(content)) return "text/html; charset=utf-8";
  return "application/octet-stream";
}

support::Result<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return support::fail("décodeur Brotli indisponible");
  std::vector<std::uint8_t> out;
  out.reserve(std::max<std::size_t>(stream.size(), 64));
  std::size_t avail_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    // Guarantees room for at least one byte in each round; without it a full buffer would leave
    // the decoder no space and the loop would not advance.
    if (out.size() == out.capacity()) out.reserve(out.capacity() * 2);
    const std::size_t before = out.size();
    out.resize(out.capacity());
    std::size_t avail_out = out.size() - before;
    std::uint8_t* next_out = out.data() + before;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Drops the part the decoder did not fill: with a capacity of 64 and 24 bytes left over, the
    // size becomes 40.
    out.resize(out.size() - avail_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      if (avail_in != 0) return support::fail("flux Brotli suivi d'octets en trop");
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole stream was given at once, so a wish for more input means that it was cut short. An
    // empty stream ends here too.
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return support::fail("flux Brotli tronqué");
    return support::fail(std::string("flux Brotli invalide : ") +
                         BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

// Builds the header value by joining the directives with "; " in their given order. script-src
// gains 'self' if missing, the table's script hashes and those of this page; style-src gains the
// page's style hashes. A directive named in `exempt` is written as configured. That matters for
// 'unsafe-inline', which browsers ignore once a hash stands beside it.
std::string complete_csp(const std::vector<CspDirective>& policy,
                         const std::vector<std::string>& exempt, const AssetTable& table,
                         std::string_view page) {
  std::vector<std::string_view> scripts(table.script_hashes.begin(), table.script_hashes.end());
  std::vector<std::string_view> styles;
  for (const InlineHashes& h : table.inline_hashes) {
    // Pages are compared by the asset's path in the table, with its leading slash, so a page
    // reached through a fallback still gets its own hashes.
    if (h.page != page) continue;
    scripts.insert(scripts.end(), h.scripts.begin(), h.scripts.end());
    styles.insert(styles.end(), h.styles.begin(), h.styles.end());
  }
  auto is_exempt = [&](const std::string& name) {
    return std::find(exempt.begin(), exempt.end(), name) != exempt.end();
  };
  // Compares whole space-separated sources, so a longer source that merely contains the text does
  // not count.
  auto has_source = [](const std::string& sources, std::string_view s) {
    std::size_t pos = 0;
    while (pos < sources.size()) {
      std::size_t end = sources.find(' ', pos);
      if (end == std::string::npos) end = sources.size();
      if (std::string_view(sources).substr(pos, end - pos) == s) return true;
      pos = end + 1;
    }
    return false;
  };
  std::string out;
  for (const CspDirective& d : policy) {
    std::string sources = d.sources;
    auto add = [&](std::string_view s) {
      if (!sources.empty()) sources += ' ';
      sources += s;
    };
    if (!is_exempt(d.name)) {
      if (d.name == "script-src") {
        if (!has_source(sources, "'self'")) add("'self'");
        for (std::string_view s : scripts) add(s);
      } else if (d.name == "style-src") {
        for (std::string_view s : styles) add(s);
      }
    }
    if (!out.empty()) out += "; ";
    out += d.name;
    if (!sources.empty()) out += ' ' + sources;
  }
  return out;
}

support::Result<Response> serve(const AssetTable& table, const std::vector<CspDirective>& policy,
                                const std::vector<std::string>& exempt, std::string_view raw_path) {
  std::string path = percent_decode(raw_path);
  if (path.empty()) path = "index.html";
  // find_asset puts one slash back in front. For "/" the path becomes empty here and ends at the
  // root page through the fallback.
  if (path.starts_with('/')) path.erase(0, 1);
  const Asset* asset = find_asset(table, path);
  if (asset == nullptr) return support::fail("asset not found: " + path);
  auto decoded = brotli_decode(asset->brotli);
  if (!decoded) return support::fail(decoded.take_error());
  Response r;
  r.body = std::move(decoded).value();
  r.media_type = media_type(asset->path, r.body);
  // With an empty policy, or for other types, csp stays unset and serve_done sends no policy
  // header.
  if (r.media_type.starts_with("text/html") && !policy.empty()) {
    r.csp = complete_csp(policy, exempt, table, asset->path);
  }
  return r;
}

}  // namespace webview
