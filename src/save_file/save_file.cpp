#include "save_file/save_file.hpp"

#include "diagnostic_log/utf8.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace save_file {
namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool lower_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

std::string write_failure(int error) { return std::string("écriture impossible : ") + std::strerror(error); }

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return diagnostic_log::lossy_utf8(bytes);
}

std::string suggested_name(const std::map<std::string, std::string>& headers) {
  const std::string* value = nullptr;
  for (const auto& [name, v] : headers)
    if (lower_equal(name, "x-filename")) value = &v;
  if (value == nullptr) return "piece-jointe";
  for (char c : *value) {
    const auto b = static_cast<unsigned char>(c);
    if (!((b >= 0x20 && b <= 0x7E) || b == '\t')) return "piece-jointe";
  }
  const std::string decoded = percent_decode(*value);
  const std::size_t last = decoded.find_last_of("/\\");
  return last == std::string::npos ? decoded : decoded.substr(last + 1);
}

support::Result<bool> write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return support::fail(write_failure(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return support::fail(write_failure(error));
    }
    done += static_cast<std::size_t>(n);
  }
  // What was written before a failure stays; nothing is removed.
  if (::close(fd) != 0 && errno != EINTR) return support::fail(write_failure(errno));
  return true;
}

void save_file_as(const AskPath& ask, const RunBlocking& run_blocking, std::optional<std::vector<std::uint8_t>> body,
                  const std::map<std::string, std::string>& headers, Answer answer) {
  if (!body) return answer(support::fail("contenu attendu en octets bruts"));
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(*body));
  ask(suggested_name(headers), [run_blocking, bytes, answer = std::move(answer)](std::optional<std::filesystem::path> path) {
    if (!path) return answer(false);
    run_blocking([bytes, answer, path = std::move(*path)] { answer(write_file(path, *bytes)); });
  });
}

}  // namespace save_file
