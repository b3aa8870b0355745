/*
 * Turns a page's request into a file: a name is derived from the headers, the dialog is asked for
 * a path, and the bytes are then written by a blocking job. Each stage hands the next one what it
 * needs through closures, so nothing is kept between requests. A refusal, a cancellation and a
 * write failure all end in the same answer callback.
 */
#include "save_file/save_file.hpp"

#include "webview/serve.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace save_file {
namespace {

// Folds only the capitals of `a`, so `b` must already be in lower case.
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

// The same decoding as the framework's for request paths.
std::string percent_decode(std::string_view text) { return webview::percent_decode(text); }

std::string suggested_name(const std::map<std::string, std::string>& headers) {
  const std::string* value = nullptr;
  // The loop does not stop at a match: if keys differ only in case, the last in map order wins, so
  // "x-filename" beats "X-Filename".
  for (const auto& [name, v] : headers)
    if (lower_equal(name, "x-filename")) value = &v;
  if (value == nullptr) return "piece-jointe";
  // The test is on the raw header, before decoding: "%C3%A9" passes as ASCII, while the same two
  // bytes sent raw give the fallback name.
  for (char c : *value) {
    const auto b = static_cast<unsigned char>(c);
    if (!((b >= 0x20 && b <= 0x7E) || b == '\t')) return "piece-jointe";
  }
  // Decoding comes before the cut so that encoded separators count too: "a%2Fb%5Cc.txt" becomes
  // "a/b\c.txt", then "c.txt".
  const std::string decoded = percent_decode(*value);
  const std::size_t last = decoded.find_last_of("/\\");
  return last == std::string::npos ? decoded : decoded.substr(last + 1);
}

support::Result<bool> write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return support::fail(write_failure(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write() may take fewer bytes than asked, so `done` advances by what was accepted and the
    // loop resumes from there.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept aside because close() may overwrite errno.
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
  // Shared so that the copyable closures of the dialog and of the write pass one buffer along
  // instead of duplicating the attachment.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(*body));
  ask(suggested_name(headers), [run_blocking, bytes, answer = std::move(answer)](std::optional<std::filesystem::path> path) {
    if (!path) return answer(false);
    run_blocking([bytes, answer, path = std::move(*path)] { answer(write_file(path, *bytes)); });
  });
}

}  // namespace save_file
