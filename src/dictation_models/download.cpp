#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "dictation_models/dictation_models.hpp"
#include "http/http.hpp"
#include "sha256_stream.hpp"

namespace dictation_models {

struct Client::Impl {
  http::Client http;
  bool https_only = true;
  std::string ca_file;
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;

support::Result<Client> client(bool https_only, const std::string& ca_file) {
  auto made = http::Client::make();
  if (!made) return support::fail("reseau");
  auto impl = std::make_unique<Client::Impl>(Client::Impl{std::move(*made), https_only, {}});
  impl->ca_file = ca_file;
  return Client(std::move(impl));
}

namespace {

using http::decimal;

// Hashes the partial file from its first byte up to what the transfer has written so far, on a
// thread of its own, reading back from the page cache: the digest then costs no time on the
// receiving path, and memory stays at one buffer whatever the size of the model.
class FileHasher {
 public:
  explicit FileHasher(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~FileHasher() {
    abandoned_ = true;  // a failed transfer: what is left unhashed no longer matters
    stop();
  }
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  void publish(std::uint64_t written) {
    {
      std::lock_guard lock(m_);
      written_ = written;
    }
    cv_.notify_one();
  }
  // Waits until every written byte is hashed; empty when a read failed.
  std::string finish() {
    std::unique_lock lock(m_);
    closing_ = true;
    cv_.notify_one();
    lock.unlock();
    stop();
    return failed_ ? std::string() : hash_.hex();
  }

 private:
  void run() {
    std::vector<char> buf(1 << 20);
    std::uint64_t hashed = 0;
    for (;;) {
      std::uint64_t target;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return written_ > hashed || closing_; });
        target = written_;
        if (target <= hashed || abandoned_) return;  // closing with nothing left
      }
      while (hashed < target && !abandoned_) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), target - hashed));
        const ssize_t n = ::pread(fd_, buf.data(), want, static_cast<off_t>(hashed));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          failed_ = true;
          return;
        }
        hash_.update(buf.data(), static_cast<std::size_t>(n));
        hashed += static_cast<std::uint64_t>(n);
      }
    }
  }
  void stop() {
    {
      std::lock_guard lock(m_);
      closing_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  int fd_;
  detail::Sha256 hash_;
  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t written_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  std::atomic<bool> abandoned_ = false;
  std::thread thread_;
};

// Starts writing back every 8 MiB as it comes, so that the final flush has little left to do.
constexpr std::uint64_t WRITEBACK_STEP = 8u << 20;

struct Attempt {
  const Model& model;
  std::uint64_t offset;
  std::string partial;
  const std::function<void(std::uint64_t)>& progress;
  Headers headers;
  bool decided = false;
  std::optional<std::string> error;  // a code decided by us, which ends the transfer
  int fd = -1;
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  std::uint64_t written_back = 0;
  std::unique_ptr<FileHasher> hasher;

  // Called once the head of the final response is in.
  bool decide(const http::Head& head) {
    const long status = head.status;
    headers = head.headers;
    decided = true;
    if (status == 200) {
      start = 0;
    } else if (status == 206 && offset > 0) {
      const auto range = content_range(headers);
      if (!range || range->first != offset || range->last != model.octets - 1 || range->complete != model.octets) {
        return refuse("empreinte");
      }
      start = offset;
    } else if (status == 416 && offset > 0) {
      return refuse("empreinte");
    } else {
      return refuse("reseau");
    }
    if (const std::string* length = http::find_header(headers, "Content-Length")) {
      const auto n = decimal(*length);
      if (!n || *n != model.octets - start) return refuse("empreinte");
    }
    if (start > 0) {
      fd = ::open(partial.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
      if (fd < 0) return refuse("disque");
      struct stat st;
      if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < start) return refuse("disque");
    } else {
      fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0) return refuse("disque");
    }
    // The prefix kept from an earlier attempt is read back into the digest first.
    hasher = std::make_unique<FileHasher>(fd);
    hasher->publish(start);
    count = start;
    progress(count);
    return true;
  }

  bool refuse(const char* code) {
    error = code;
    return false;
  }

  bool body(const char* data, std::size_t n) {
    if (!decided || fd < 0) return refuse("reseau");
    if (count + n > model.octets) return refuse("empreinte");
    while (n > 0) {
      const ssize_t w = ::write(fd, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return refuse("disque");
      data += w;
      n -= static_cast<std::size_t>(w);
      count += static_cast<std::uint64_t>(w);
    }
    hasher->publish(count);
    if (count - written_back >= WRITEBACK_STEP) {
      ::sync_file_range(fd, static_cast<off_t>(written_back), static_cast<off_t>(count - written_back),
                        SYNC_FILE_RANGE_WRITE);
      written_back = count;
    }
    progress(count);
    return true;
  }
};

}  // namespace

std::optional<ByteRange> content_range(const Headers& headers) {
  const std::string* value = http::find_header(headers, "Content-Range");
  if (value == nullptr || value->empty()) return std::nullopt;
  for (char c : *value) {
    if (!((c >= 0x20 && c <= 0x7E) || c == '\t')) return std::nullopt;
  }
  if (value->rfind("bytes ", 0) != 0) return std::nullopt;
  const std::string_view rest = std::string_view(*value).substr(6);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto span = rest.substr(0, slash);
  const auto dash = span.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = decimal(span.substr(0, dash));
  const auto last = decimal(span.substr(dash + 1));
  const auto complete = decimal(rest.substr(slash + 1));
  if (!first || !last || !complete) return std::nullopt;
  return ByteRange{*first, *last, *complete};
}

support::Status download(Client& client, const std::string& url, const std::filesystem::path& partial,
                         const Model& model, std::uint64_t offset,
                         const std::function<void(std::uint64_t)>& progress) {
  Attempt a{model, offset, partial.string(), progress, {}, false, std::nullopt, -1, 0, 0, 0, nullptr};
  http::Options options;
  options.https_only = client.impl_->https_only;
  options.ca_file = client.impl_->ca_file;
  if (offset > 0) options.range = std::to_string(offset) + "-";
  const http::Handlers handlers{
      [&a](const http::Head& head) { return a.decide(head); },
      [&a](const char* data, std::size_t n) { return a.body(data, n); },
  };
  const auto done = client.impl_->http.get(url, options, handlers);
  std::optional<std::string> code = a.error;
  if (!code && !done) code = "reseau";
  if (!code && !a.decided) code = "reseau";
  if (!code && a.count != model.octets) code = "reseau";
  if (!code) {
    // The flush runs while the digest catches up; a wrong digest still wins over a failed flush.
    bool flushed = false;
    std::thread flush([&] { flushed = ::fsync(a.fd) == 0; });
    const std::string digest = a.hasher->finish();
    flush.join();
    if (digest.empty()) {
      code = "disque";  // the file could not be read back
    } else if (digest != model.sha256) {
      code = "empreinte";
    } else if (!flushed) {
      code = "disque";
    }
  }
  a.hasher.reset();  // before the file it reads is closed
  if (a.fd >= 0) ::close(a.fd);
  if (code) return support::fail(*code);
  return {};
}

}  // namespace dictation_models
