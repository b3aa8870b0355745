#pragma once
// The engine's standard output: one compact JSON object per line, flushed at once. Nothing else is
// ever written there; the shell parses every line.
#include <string>
#include <string_view>
#include <vector>

#include "models.hpp"

namespace output {

// Escapes text for a JSON string: '"' and '\' get a backslash, bytes below 0x20 become \u00xx,
// complete UTF-8 sequence shapes are copied and any other byte from 0x80 up is dropped.
std::string json_escape(std::string_view text);

// {"texte":"...","final":true|false}
std::string result_line(std::string_view text, bool final);

// {"erreur":"<code>"}; the code is one of "modele", "langue", "micro".
std::string failure_line(std::string_view code);

// {"dossier":"...","modeles":[{"fichier":...,"sha256":...,"octets":n},...]}
std::string catalogue_line(std::string_view dir, const std::vector<const Model*>& models);

// Writes the text, a line feed, and flushes standard output.
void emit_line(const std::string& text);

// Prints the failure line and ends the process with status 1.
[[noreturn]] void fail(std::string_view code);

}  // namespace output
