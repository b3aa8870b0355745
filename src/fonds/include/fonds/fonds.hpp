#pragma once
// The desktop theme's colours, read from GTK 3 itself by a small Python probe compiled into the
// shell (the web view does not expose the theme's named colours). Null on any failure: the page
// then keeps its own colours. Nothing is cached: each call runs the probe afresh.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace fonds {

// What the probe prints.
struct Lecture {
  std::string bg, base, fg, selection, selection_fg, border, scheme;
  std::optional<std::string> error, warning, success;
};

// The answer of fonds_couleurs.
struct FondsCouleurs {
  std::string bg, surface, text, selection, selection_contrast, border, scheme;
  std::optional<std::string> danger, warning, success;
};

// The probe script (Python 3, UTF-8).
std::string_view sonde();

// Exactly "#" and six hexadecimal digits, either case.
bool est_hexa(std::string_view text);

// The probe's output (trimmed) as exactly one JSON object: unknown keys ignored; a required key
// missing, a value that is not a text (null allowed for the optional ones) or a key given twice
// makes it fail. Pure.
std::optional<Lecture> lire(std::string_view output);

// The checks and the renaming: the six required colours and the scheme ("light" or "dark") must
// pass, an optional colour that does not is dropped alone. Pure.
std::optional<FondsCouleurs> couleurs(const Lecture& lecture);

// {"bg", "surface", "text", "selection", "selection_contrast", "border", "scheme"[, "danger"]
// [, "warning"][, "success"]}; absent optional colours are left out, not null.
nlohmann::json to_json(const FondsCouleurs& c);

// The page command: runs `python3 -c <probe>` (found through PATH, in the shell's environment,
// bounded like every desktop program) and reads its line. Blocking; main thread.
std::optional<FondsCouleurs> fonds_couleurs();

}  // namespace fonds
