/*
 * Turns the desktop's accent name into a background colour and a readable text colour. The output
 * of gsettings is stripped down to a bare name, looked up in a fixed table, and the colour found
 * is measured for luminance to choose white or black. A failed command, invalid UTF-8 or an
 * unknown name gives no value.
 */
#include "accent/accent.hpp"

#include "child_process/child_process.hpp"
#include "diagnostic_log/utf8.hpp"
#include "support/text.hpp"

#include <cmath>

namespace accent {
namespace {

struct Named {
  std::string_view name, colour;
};
// Values must stay in the #rrggbb form, since the luminance reads digits at fixed positions.
constexpr Named kAccents[] = {
    {"blue", "#3584e4"},   {"teal", "#2190a4"}, {"green", "#3a944a"}, {"yellow", "#c88800"}, {"orange", "#ed5b00"},
    {"red", "#e62d42"},    {"pink", "#d56199"}, {"purple", "#9141ac"}, {"slate", "#6f8396"},
};

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// WCAG 2 relative luminance, as the theme probe computes it.
double luminance(std::string_view colour) {
  const auto channel = [&](std::size_t at) {
    // `at` is the first digit of a pair, after the '#': in "#3584e4", channel(1) reads "35", 3 *
    // 16 + 5 = 53, so about 0.208.
    double c = (hex(colour[at]) * 16 + hex(colour[at + 1])) / 255.0;
    c = std::min(std::max(c, 0.0), 1.0);
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

}  // namespace

std::optional<std::string> colour_of(std::string_view name) {
  for (const Named& n : kAccents)
    if (n.name == name) return std::string(n.colour);
  return std::nullopt;
}

std::string contrast(std::string_view colour) {
  // Yellow, #c88800, only just keeps white: its luminance is about 0.299, and 1.05 / 0.349 is
  // about 3.01.
  const double against_white = 1.05 / (luminance(colour) + 0.05);
  return against_white >= 3.0 ? "#ffffff" : "#000000";
}

std::optional<AccentCouleur> lire(std::string_view output) {
  std::string_view name = support::trim_white_space(output);
  while (!name.empty() && name.front() == '\'') name.remove_prefix(1);
  while (!name.empty() && name.back() == '\'') name.remove_suffix(1);
  auto colour = colour_of(name);
  if (!colour) return std::nullopt;
  return AccentCouleur{*colour, contrast(*colour)};
}

nlohmann::json to_json(const AccentCouleur& a) { return {{"action", a.action}, {"contrast", a.contrast}}; }

std::optional<AccentCouleur> accent_couleur() {
  const auto output = child_process::run_desktop("gsettings", {"get", "org.gnome.desktop.interface", "accent-color"});
  if (!output || !diagnostic_log::valid_utf8(*output)) return std::nullopt;
  return lire(*output);
}

}  // namespace accent
