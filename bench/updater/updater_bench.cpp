// The update facility's own work, timed in process (best of N):
//   verify FILE SIGNATURE_B64 PUBKEY_B64 VERSION [ROUNDS]
//                                                   read the package in 256 KiB chunks through the
//                                                   minisign check, as a download feeds it
//   download URL SIGNATURE_B64 PUBKEY_B64 CA_FILE VERSION [ROUNDS]
//                                                   the facility's download with its verification
// Prints the best time in seconds and, for download, the peak memory growth in bytes.
#include "webview/updates.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace up = webview::updates;

namespace {

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A "VmHWM:" or "VmRSS:" value of this process, in bytes.
long long status_bytes(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::string(key).size()) * 1024;
  }
  return 0;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && std::string(argv[1]) == "verify") {
    const auto key = up::minisign::public_key_from_base64(slurp(argv[4]));
    const std::string sig_text = slurp(argv[3]);
    const int rounds = argc > 6 ? std::atoi(argv[6]) : 5;
    if (!key) return std::fprintf(stderr, "%s\n", key.error().c_str()), 1;
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      auto sig = up::minisign::signature_from_base64(sig_text);
      if (!sig) return std::fprintf(stderr, "%s\n", sig.error().c_str()), 1;
      up::minisign::Verifier v(*key, std::move(*sig));
      std::FILE* f = std::fopen(argv[2], "rb");
      if (f == nullptr) return 1;
      std::vector<std::uint8_t> chunk(256 * 1024);
      std::size_t n;
      while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) v.update(chunk.data(), n);
      std::fclose(f);
      const auto ok = v.finish({}, argv[5]);
      best = std::min(best, seconds_since(t0));
      if (!ok) return std::fprintf(stderr, "%s\n", ok.error().c_str()), 1;
    }
    std::printf("%.6f\n", best);
    return 0;
  }
  if (argc >= 7 && std::string(argv[1]) == "download") {
    up::Release r;
    r.url = argv[2];
    r.signature = slurp(argv[3]);
    r.settings.pubkey = slurp(argv[4]);
    r.settings.ca_file = argv[5];
    r.version = argv[6];
    const int rounds = argc > 7 ? std::atoi(argv[7]) : 5;
    const long long rss_before = status_bytes("VmRSS:");
    double best = 1e30;
    std::size_t size = 0;
    for (int i = 0; i < rounds; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      auto bytes = up::download(r);
      best = std::min(best, seconds_since(t0));
      if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().text.c_str()), 1;
      size = bytes->size();
    }
    std::printf("%.6f %lld %zu\n", best, status_bytes("VmHWM:") - rss_before, size);
    return 0;
  }
  std::fprintf(stderr, "usage: %s verify FILE SIG PUB VERSION [ROUNDS] | download URL SIG PUB CA VERSION [ROUNDS]\n", argv[0]);
  return 2;
}
