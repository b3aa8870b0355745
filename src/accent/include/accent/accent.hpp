#pragma once
// The desktop's accent colour (GNOME's "accent-color" setting, read with gsettings) with the text
// colour that reads on it. Null on any failure; nothing cached.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace accent {

struct AccentCouleur {
  std::string action;    // #rrggbb, lower case
  std::string contrast;  // "#ffffff" or "#000000"
};

// The colour of one of GNOME's nine accent names (exact match), else none.
std::optional<std::string> colour_of(std::string_view name);

// "#ffffff" when white on `colour` reaches 3:1 (1.05 / (L + 0.05) >= 3), else "#000000".
std::string contrast(std::string_view colour);

// gsettings' output: trimmed, apostrophes at either end stripped, looked up. Pure.
std::optional<AccentCouleur> lire(std::string_view output);

nlohmann::json to_json(const AccentCouleur& a);

// The page command: `gsettings get org.gnome.desktop.interface accent-color` (found through
// PATH, bounded like every desktop program). Blocking; main thread.
std::optional<AccentCouleur> accent_couleur();

}  // namespace accent
