// Every printed form of the library's errors, in one place.
#include "veilbox/envelope.hpp"

namespace veilbox {

// Turns error values into their printed names. The four module functions return views of string
// literals, which need no allocation and stay valid for the whole program. envelope::to_string
// builds a string and, for a nested error, puts the module's own text in brackets, as in
// "Kem(Rng)". The switches have no default, so a compiler can warn when a new enumerator lacks a
// case; a value outside the enum ends at "?".
std::string_view kem::to_string(kem::Error e) noexcept {
  switch (e) {
    case kem::Error::BadLength: return "BadLength";
    case kem::Error::NonContributory: return "NonContributory";
    case kem::Error::Rng: return "Rng";
  }
  return "?";
}

std::string_view kdf::to_string(kdf::Error e) noexcept {
  switch (e) {
    case kdf::Error::OutputTooLong: return "OutputTooLong";
    case kdf::Error::BadParams: return "BadParams";
  }
  return "?";
}

std::string_view aead::to_string(aead::Error e) noexcept {
  switch (e) {
    case aead::Error::BadLength: return "BadLength";
    case aead::Error::Decrypt: return "Decrypt";
    case aead::Error::Rng: return "Rng";
  }
  return "?";
}

std::string_view keys::to_string(keys::Error e) noexcept {
  switch (e) {
    case keys::Error::BadLength: return "BadLength";
    case keys::Error::Mismatch: return "Mismatch";
    case keys::Error::Decrypt: return "Decrypt";
    case keys::Error::Rng: return "Rng";
  }
  return "?";
}

// Reads only the field that belongs to e.kind; the others just hold their defaults.
std::string envelope::to_string(const envelope::Error& e) {
  using K = envelope::Error::Kind;
  auto wrap = [](const char* name, std::string_view inner) {
    return std::string(name) + "(" + std::string(inner) + ")";
  };
  switch (e.kind) {
    case K::Malformed: return "Malformed";
    case K::BadMagic: return "BadMagic";
    // The byte promotes to int, so version 3 prints as the digit 3 and not as a character.
    case K::UnsupportedVersion: return wrap("UnsupportedVersion", std::to_string(e.byte));
    case K::UnsupportedSuite: return wrap("UnsupportedSuite", std::to_string(e.byte));
    case K::TooLarge: return "TooLarge";
    case K::Kem: return wrap("Kem", kem::to_string(e.kem));
    case K::Kdf: return wrap("Kdf", kdf::to_string(e.kdf));
    case K::Aead: return wrap("Aead", aead::to_string(e.aead));
  }
  return "?";
}

}  // namespace veilbox
