// The hidden desktop entry and xdg-mime.
#include "default_mail/linux.hpp"

#include "child_process/child_process.hpp"
#include "diagnostic_log/utf8.hpp"
#include "support/text.hpp"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace default_mail::linux {
namespace {

// Used for both the entry's MimeType line and the xdg-mime calls, which must name the same type.
constexpr std::string_view kMailtoType = "x-scheme-handler/mailto";

// The reserved characters of an Exec value, less the line feed that no entry may hold.
constexpr std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";

// An empty variable counts as unset. The value is copied, because a later change to the
// environment may invalidate getenv's pointer.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::filesystem::path entry_path(const std::filesystem::path& data_home, const std::string& entry_name) {
  return data_home / "applications" / entry_name;
}

}  // namespace

std::optional<Xdg> Xdg::from_env() {
  if (auto data = env("XDG_DATA_HOME")) return Xdg{*data, {}};
  if (auto home = env("HOME")) return Xdg{std::filesystem::path(*home) / ".local/share", {}};
  return std::nullopt;
}

std::optional<std::string> Xdg::xdg_mime(const std::string& a, const std::string& b, const std::string& c) const {
  auto out = child_process::run_desktop("xdg-mime", {a, b, c}, extra_env);
  if (!out) return std::nullopt;
  return std::string(support::trim_white_space(diagnostic_log::lossy_utf8(*out)));
}

std::optional<std::filesystem::path> program() {
  // Inside an AppImage the running executable lies in a temporary mount that is gone after exit,
  // so the image's own path has to come first.
  if (auto image = env("APPIMAGE")) return std::filesystem::path(*image);
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return self;
}

std::string exec_value(const std::string& program_path) {
  std::string out;
  // A percent sign is not reserved and needs no quotes, but it is doubled because it starts a
  // field code: /opt/50%/q gives /opt/50%%/q %u.
  if (program_path.find_first_of(kReserved) == std::string::npos) {
    for (char c : program_path) {
      out.push_back(c);
      if (c == '%') out.push_back('%');
    }
  } else {
    // Quoting puts a backslash before ", $ and `, and that backslash and any other one are then
    // escaped again as a string value.
    out.push_back('"');
    for (char c : program_path) {
      // A dollar sign becomes two backslashes and the sign. Reading the string value turns the two
      // into one, and removing the quotes then leaves the plain dollar sign.
      if (c == '"' || c == '$' || c == '`') out.append("\\\\").push_back(c);
      else if (c == '\\') out.append("\\\\\\\\");
      else if (c == '%') out.append("%%");
      else out.push_back(c);
    }
    out.push_back('"');
  }
  // The link's field code stays outside the quotes, where it is expanded: "/opt/a b/q" %u.
  out.append(" %u");
  return out;
}

bool write_entry(const std::filesystem::path& data_home, const std::string& entry_name,
                 const std::filesystem::path& program_path) {
  const std::string& path = program_path.native();
  if (!diagnostic_log::valid_utf8(path)) return false;
  // A line break would end the Exec line and let the rest of the path be read as further keys of
  // the entry.
  if (path.find_first_of("\n\r") != std::string::npos) return false;
  std::string text = "[Desktop Entry]\nType=Application\nName=QUILLANE\nExec=";
  text += exec_value(path);
  text += "\nMimeType=";
  text += kMailtoType;
  text += ";\nNoDisplay=true\nTerminal=false\n";
  std::error_code ec;
  std::filesystem::create_directories(data_home / "applications", ec);
  // The error code is tested rather than the return value, which is also false when the directory
  // already exists.
  if (ec) return false;
  // In place: created, or truncated and written again.
  std::ofstream file(entry_path(data_home, entry_name), std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closed by hand so that an error in writing out the buffer is seen by the test below; the
  // destructor would hide it.
  file.close();
  return !file.fail();
}

bool refresh_entry(const Xdg& xdg, const std::string& entry_name, const std::filesystem::path& program_path) {
  std::error_code ec;
  // Does not create an entry where there is none; that is left to set. An error while looking also
  // counts as absent.
  if (!std::filesystem::is_regular_file(entry_path(xdg.data_home, entry_name), ec)) return false;
  return write_entry(xdg.data_home, entry_name, program_path);
}

bool set(const Xdg& xdg, const std::string& entry_name, const std::filesystem::path& program_path) {
  // The entry has to be on disk before xdg-mime is asked to make it the default.
  if (!write_entry(xdg.data_home, entry_name, program_path)) return false;
  // Only a failed run stops here. A successful one that prints nothing gives an empty string,
  // which still counts as a value.
  if (!xdg.xdg_mime("default", entry_name, std::string(kMailtoType))) return false;
  // The desktop's answer counts, not the status of the request.
  auto now = xdg.xdg_mime("query", "default", std::string(kMailtoType));
  return now && !now->empty() && *now == entry_name;
}

}  // namespace default_mail::linux
