// One model download over loopback as the installation does it (libcurl, SHA-256 while
// streaming, written to disk and flushed), best of N runs. The last copy stays in DIRECTORY, so that
// its deletion is not counted by a caller that times the whole program.
// Usage: model_download_bench URL SIZE SHA256 DIRECTORY [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dictation_models/dictation_models.hpp"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s URL SIZE SHA256 DIRECTORY [ROUNDS]\n", argv[0]);
    return 2;
  }
  const dictation_models::Model model{"bench.bin", argv[3], std::strtoull(argv[2], nullptr, 10)};
  const int rounds = argc > 5 ? std::atoi(argv[5]) : 5;
  const std::filesystem::path partial = std::filesystem::path(argv[4]) / "bench.bin.partiel";
  auto http = dictation_models::client(false);
  if (!http) return 1;
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    std::filesystem::remove(partial);
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = dictation_models::download(*http, argv[1], partial, model, 0, [](std::uint64_t) {});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r) {
      std::fprintf(stderr, "download failed: %s\n", r.error().c_str());
      return 1;
    }
    best = std::min(best, s);
  }
  std::printf("%.6f\n", best);
  return 0;
}
