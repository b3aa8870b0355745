// The package: downloaded whole into memory and verified as it arrives, then installed.
#include "internal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace webview::updates {
namespace {

Fail other(std::string text) { return Fail{Error{ErrorKind::other, std::move(text), 0}}; }

// A package this large is not one of ours; refusing it keeps a wrong answer from taking memory.
constexpr std::uint64_t kPackageLimit = 2ull << 30;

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
        return true;
      },
      [&](const char* data, std::size_t n) {
        if (bytes.size() + n > kPackageLimit) {
          refused = Error{ErrorKind::other, "paquet de mise à jour trop volumineux", 0};
          return false;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        verifier.update(p, n);
        if (on_chunk) on_chunk(n, announced);
        return true;
      },
  };
  const auto got = client->get(release.url, options, handlers);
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
