/*
 * Measures named start-up points against one steady-clock instant and keeps them in a
 * mutex-guarded list, copied out for formatting.
 */
#include <atomic>
#include <chrono>
#include <mutex>

#include "agent/jalons.hpp"

namespace agent {
namespace {

std::once_flag g_lancement_once;
std::atomic<bool> g_lancement_set{false};
std::chrono::steady_clock::time_point g_lancement;

std::mutex g_jalons_m;
std::vector<Jalon> g_jalons;

}  // namespace

void marquer_lancement() {
  std::call_once(g_lancement_once, [] {
    g_lancement = std::chrono::steady_clock::now();
    // Stored after the plain time point is written, so a thread that reads true also sees the
    // instant.
    g_lancement_set.store(true);
  });
}

std::uint64_t ms_depuis_lancement() {
  if (!g_lancement_set.load()) return 0;
  const auto elapsed = std::chrono::steady_clock::now() - g_lancement;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void jalon(const char* name) {
  // Read before locking, so waiting is not counted; racing threads may therefore append slightly
  // out of time order.
  const std::uint64_t ms = ms_depuis_lancement();
  std::lock_guard lock(g_jalons_m);
  g_jalons.push_back({name, ms});
}

std::vector<Jalon> jalons() {
  std::lock_guard lock(g_jalons_m);
  return g_jalons;
}

std::string ligne_demarrage(const std::vector<Jalon>& list) {
  std::string out;
  for (const Jalon& j : list) {
    // For example, {"setup", 42} adds "setup à 42 ms, ".
    out += j.name;
    out += " à ";
    out += std::to_string(j.ms);
    out += " ms, ";
  }
  return out;
}

}  // namespace agent
