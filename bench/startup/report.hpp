#pragma once
// What both start-up programs print: the first paint and, a second later, the peak resident size.
#include <cstdio>
#include <fstream>
#include <string>

namespace bench_startup {

// One "Name:   123 kB" field of /proc/self/status; -1 when absent.
inline long status_kb(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(name) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

inline void first_paint() {
  std::printf("first-paint\n");
  std::fflush(stdout);
}

inline void peak() {
  // The peak of all resident pages (shared libraries included) and the process's own memory now.
  std::printf("peak-rss-kb %ld anon-kb %ld\n", status_kb("VmHWM"), status_kb("RssAnon"));
  std::fflush(stdout);
}

}  // namespace bench_startup
