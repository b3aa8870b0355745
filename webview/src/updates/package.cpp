// The package: downloaded whole into memory and verified as it arrives, then installed.
#include "internal.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace webview::updates {
namespace {

Fail other(std::string text) { return Fail{Error{ErrorKind::other, std::move(text), 0}}; }

// A package this large is not one of ours; refusing it keeps a wrong answer from taking memory.
constexpr std::uint64_t kPackageLimit = 2ull << 30;

// Feeds the verifier from a thread of its own, behind the receiving one, so that the digest costs
// no time on the receiving path. It reads the bytes already appended to the package, whose buffer
// was reserved whole and so never moves.
class BehindHasher {
 public:
  BehindHasher(minisign::Verifier& verifier, const std::vector<std::uint8_t>& bytes)
      : verifier_(verifier), bytes_(bytes), thread_([this] { run(); }) {}
  ~BehindHasher() { finish(); }
  BehindHasher(const BehindHasher&) = delete;
  BehindHasher& operator=(const BehindHasher&) = delete;

  void publish(std::size_t size) {
    {
      std::lock_guard lock(m_);
      published_ = size;
    }
    cv_.notify_one();
  }
  void finish() {
    {
      std::lock_guard lock(m_);
      closing_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    std::size_t hashed = 0;
    for (;;) {
      std::size_t target;
      {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return published_ > hashed || closing_; });
        target = published_;
        if (target <= hashed) return;  // closing with nothing left
      }
      verifier_.update(bytes_.data() + hashed, target - hashed);
      hashed = target;
    }
  }
  minisign::Verifier& verifier_;
  const std::vector<std::uint8_t>& bytes_;
  std::mutex m_;
  std::condition_variable cv_;
  std::size_t published_ = 0;
  bool closing_ = false;
  std::thread thread_;
};

// A package of many megabytes fills fresh memory: huge pages take far fewer faults. Only a hint.
void advise_huge_pages(const std::vector<std::uint8_t>& bytes) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  if (bytes.capacity() < 4 * kHuge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes.capacity()) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Hands chunks of about this size to the hasher thread (one wake-up per step, not per chunk).
constexpr std::size_t kHashStep = 1u << 20;

std::string system_error(const char* what, const std::filesystem::path& path) {
  return std::string("installation impossible : ") + what + " " + path.string() + " : " + std::strerror(errno);
}

}  // namespace

Result<std::vector<std::uint8_t>> download(const Release& release,
                                           const std::function<void(std::size_t, std::uint64_t)>& on_chunk,
                                           const std::function<void()>& on_done) {
  // Both files are read before any request: a build without a key refuses every package.
  if (release.settings.pubkey.empty()) {
    return other("aucune clé publique de mise à jour dans ce programme : paquet refusé");
  }
  auto key = minisign::public_key_from_base64(release.settings.pubkey);
  if (!key) return other(key.take_error());
  auto sig = minisign::signature_from_base64(release.signature);
  if (!sig) return other(sig.take_error());
  minisign::Verifier verifier(*key, std::move(*sig));

  auto client = http::Client::make();
  if (!client) return Fail{from_http(client.error())};
  http::Options options;
  options.follow_redirects = true;
  options.ca_file = release.settings.ca_file;
  options.stall_limit = release.settings.stall_limit;
  options.user_agent = user_agent();
  options.headers = {{"Accept", "application/octet-stream"}};

  std::vector<std::uint8_t> bytes;
  std::uint64_t announced = 0;
  std::optional<Error> refused;
  std::unique_ptr<BehindHasher> behind;  // with an announced length only (the buffer never moves)
  std::size_t handed = 0;
  const http::Handlers handlers{
      [&](const http::Head& head) {
        if (head.status < 200 || head.status > 299) {
          std::string reason = http::reason_phrase(head.status);
          if (reason.empty()) reason = head.reason;
          refused = Error{ErrorKind::other,
                          "`Download request failed with status: " + std::to_string(head.status) +
                              (reason.empty() ? "" : " " + reason) + "`",
                          0};
          return false;
        }
        if (const std::string* length = http::find_header(head.headers, "Content-Length")) {
          if (const auto n = http::decimal(*length)) announced = *n;
        }
        if (announced > kPackageLimit) {
          refused = Error{ErrorKind::other, "paquet de mise à jour trop volumineux", 0};
          return false;
        }
        // One buffer for the whole package: no copy on the way to the pending slot.
        bytes.reserve(static_cast<std::size_t>(announced));
        advise_huge_pages(bytes);
        if (announced > 0) behind = std::make_unique<BehindHasher>(verifier, bytes);
        return true;
      },
      [&](const char* data, std::size_t n) {
        if (bytes.size() + n > kPackageLimit || (behind && bytes.size() + n > bytes.capacity())) {
          refused = Error{ErrorKind::other, behind ? "paquet de mise à jour plus long qu'annoncé"
                                                   : "paquet de mise à jour trop volumineux", 0};
          return false;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        if (!behind) {
          verifier.update(p, n);
        } else if (bytes.size() - handed >= kHashStep) {
          handed = bytes.size();
          behind->publish(handed);
        }
        if (on_chunk) on_chunk(n, announced);
        return true;
      },
  };
  const auto got = client->get(release.url, options, handlers);
  if (behind) {
    behind->publish(bytes.size());
    behind->finish();
  }
  if (refused) return Fail{*refused};
  if (!got) return Fail{from_http(got.error())};
  if (on_done) on_done();
  if (auto checked = verifier.finish(bytes, release.version); !checked) return other(checked.take_error());
  return bytes;
}

Result<void> install(const Release& release, const std::vector<std::uint8_t>& bytes) {
  if (release.kind != PackageKind::appimage) {
    return other("installation impossible : ce programme n'a pas été installé comme AppImage");
  }
  const char* appimage = std::getenv("APPIMAGE");
  if (appimage == nullptr || *appimage == '\0') {
    return other("installation impossible : la variable APPIMAGE ne nomme pas le programme installé");
  }
  return install_appimage(appimage, bytes);
}

Result<void> install_appimage(const std::filesystem::path& appimage, const std::vector<std::uint8_t>& bytes) {
  // A link is followed: the file it names is the one replaced.
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::canonical(appimage, ec);
  struct stat st;
  if (ec || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return other("installation impossible : " + appimage.string() + " n'est pas un fichier");
  }
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".maj-XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return other(system_error("création de", temp));
  const auto give_up = [&](const char* what) {
    auto failure = other(system_error(what, temp));
    ::close(fd);
    ::unlink(temp.c_str());
    return failure;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return give_up("écriture de");
    done += static_cast<std::size_t>(w);
  }
  if (::fchmod(fd, st.st_mode & 07777) != 0) return give_up("droits de");
  if (::fsync(fd) != 0) return give_up("synchronisation de");
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return other(system_error("fermeture de", temp));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    auto failure = other(system_error("remplacement de", target));
    ::unlink(temp.c_str());
    return failure;
  }
  // The rename itself reaches the disk with the directory.
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace webview::updates
