#pragma once
// The freedesktop side of the default mail application: the hidden desktop entry that declares
// the shell a handler of x-scheme-handler/mailto, and the desktop's xdg-mime. Blocking; any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace default_mail::linux {

// The context of the desktop-integration work.
struct Xdg {
  std::filesystem::path data_home;
  // Given to every xdg-mime run on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> extra_env;

  // XDG_DATA_HOME when set and not empty, else HOME/.local/share when HOME is set and not empty,
  // else none.
  static std::optional<Xdg> from_env();

  // Runs xdg-mime (found through PATH) with exactly these three arguments: its output, decoded
  // as UTF-8 (invalid sequences replaced) and trimmed of white space, when it exits with status
  // 0; none otherwise or when it does not end within the desktop programs' limit.
  std::optional<std::string> xdg_mime(const std::string& a, const std::string& b, const std::string& c) const;
};

// APPIMAGE when set and not empty, else the running executable; none when neither is known.
std::optional<std::filesystem::path> program();

// The Exec value for `program_path` (already known to be UTF-8 without line breaks): the path
// with "%" doubled, or quoted with both levels of the desktop-entry escaping when it holds a
// reserved character; then " %u".
std::string exec_value(const std::string& program_path);

// Writes the seven-line entry under data_home/applications, in place. False, writing nothing,
// for a program path that is not UTF-8 or holds a line feed or carriage return, and false when
// the directory or the file cannot be written.
bool write_entry(const std::filesystem::path& data_home, const std::string& entry_name,
                 const std::filesystem::path& program_path);

// Writes the entry again only when it exists as a regular file (links followed); else false.
bool refresh_entry(const Xdg& xdg, const std::string& entry_name, const std::filesystem::path& program_path);

// Writes the entry, asks xdg-mime to make it the default and answers whether a fresh query names
// it, byte for byte.
bool set(const Xdg& xdg, const std::string& entry_name, const std::filesystem::path& program_path);

}  // namespace default_mail::linux
