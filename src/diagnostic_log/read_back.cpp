// The page's view of the log: the redacted last 512 KiB of both generations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "diagnostic_log/diagnostic_log.hpp"
#include "diagnostic_log/utf8.hpp"

namespace diagnostic_log {
namespace {

// The last `kReadBack` bytes of a file, or nothing when it cannot be opened, measured or read.
std::string tail_of(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // A file of 600000 bytes is read from 600000 - 524288 = 75712; a shorter one from its start.
    const std::uintmax_t from = size > kReadBack ? size - kReadBack : 0;
    if (::lseek(fd, static_cast<off_t>(from), SEEK_SET) >= 0) {
      std::string bytes;
      char buf[65536];
      bool failed = false;
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
      }
      // A read error drops the whole tail. Replacing bad bytes can lengthen the text, since U+FFFD
      // takes three bytes.
      if (!failed) out = lossy_utf8(bytes);
    }
  }
  ::close(fd);
  return out;
}

// Continuation bytes have the form 10xxxxxx: in "é" (C3 A9) this holds for A9 only.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string read_diagnostic_log(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  std::string text = tail_of(path->parent_path() / "agent.1.log");
  text += tail_of(*path);
  if (text.size() > kReadBack) {
    // Too much text loses its oldest part: the cut moves past the rest of a split character, then
    // past the rest of the split line. Without any line feed the text stays as cut.
    std::size_t cut = text.size() - kReadBack;
    while (cut < text.size() && continuation(text[cut])) ++cut;
    text.erase(0, cut);
    const std::size_t nl = text.find('\n');
    if (nl != std::string::npos) text.erase(0, nl + 1);
  }
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    // Lines already masked come through unchanged, because "<" right after "://" leaves an empty
    // authority.
    out += redact_line(std::string_view(text).substr(start, end - start));
    start = end;
  }
  return out;
}

}  // namespace diagnostic_log
