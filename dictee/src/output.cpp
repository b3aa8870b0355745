/*
 * Builds the engine's JSON lines by hand and writes them to standard output. Recognised text and
 * the directory pass through json_escape, while failure codes, file names and digests go in as
 * they are and so must need no escaping. fail sends its line through emit_line, which flushes,
 * before it exits.
 */
#include "output.hpp"

#include <cstdio>
#include <cstdlib>

namespace output {

namespace {

// Length of the UTF-8 sequence shape led by `lead`, or 0 when it leads none.
std::size_t sequence_length(unsigned char lead) {
  // Only the leading bits are tested: 0xC3 gives 2, while a continuation byte such as 0x80 gives
  // 0.
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::string json_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else {
      const std::size_t n = sequence_length(c);
      // The length is checked before the loop reads ahead: 0xE2 0x82 at the end of the text needs
      // three bytes and is not whole.
      bool whole = n > 0 && i + n <= text.size();
      for (std::size_t k = 1; whole && k < n; ++k) {
        whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (whole) {
        out.append(text.substr(i, n));
        i += n;
      } else {
        // Skipping one byte rather than n keeps what follows: 0xC3 then "a" still yields "a".
        ++i;  // a stray byte is dropped on its own
      }
    }
  }
  return out;
}

std::string result_line(std::string_view text, bool final) {
  return "{\"texte\":\"" + json_escape(text) + "\",\"final\":" + (final ? "true" : "false") + "}";
}

std::string failure_line(std::string_view code) {
  return "{\"erreur\":\"" + std::string(code) + "\"}";
}

std::string catalogue_line(std::string_view dir, const std::vector<const Model*>& models) {
  std::string out = "{\"dossier\":\"" + json_escape(dir) + "\",\"modeles\":[";
  bool first = true;
  for (const Model* m : models) {
    if (!first) out += ",";
    first = false;
    out += "{\"fichier\":\"" + std::string(m->file_name) + "\",\"sha256\":\"" +
           std::string(m->expected_digest) + "\",\"octets\":" + std::to_string(m->size) + "}";
  }
  out += "]}";
  return out;
}

void emit_line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void fail(std::string_view code) {
  emit_line(failure_line(code));
  std::exit(1);
}

}  // namespace output
