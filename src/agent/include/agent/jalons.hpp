#pragma once
// Start-up milestones: one process-wide launch instant and the ordered list of named milestones,
// each in whole milliseconds since launch. Any thread; nothing here fails or blocks beyond one lock.
#include <cstdint>
#include <string>
#include <vector>

namespace agent {

struct Jalon {
  const char* name;  // a static text, never copied
  std::uint64_t ms;  // whole milliseconds since launch (0 without a launch instant)
};

// Sets the launch instant to now unless it is already set (the first call wins). Main calls it first.
void marquer_lancement();

// Whole milliseconds since the launch instant, truncated; 0 when it is not set.
std::uint64_t ms_depuis_lancement();

// Records one milestone ("construction", "greffons", "setup") with the elapsed time.
void jalon(const char* name);

// A copy of the milestones in recording order.
std::vector<Jalon> jalons();

// "name à N ms, " for each milestone in order (the last one included); empty for no milestone.
std::string ligne_demarrage(const std::vector<Jalon>& list);

}  // namespace agent
