// The updater's operator line, and managed installations.
#include "diagnostic_log/diagnostic_log.hpp"
#include "updater/updater.hpp"

#include <sys/stat.h>

#include <cstdio>

namespace updater {

void trace_maj(const App& app, std::string_view message) {
  const std::string line = "[coque] mise à jour : " + std::string(message);
  std::fprintf(stderr, "%s\n", line.c_str());  // unredacted; a failure to write is ignored
  std::fflush(stderr);
  diagnostic_log::append(diagnostic_log::log_path(app.log_dir), line);
}

std::optional<std::string> managed_by_for(facility::PackageKind kind, const std::filesystem::path& flatpak_info) {
  struct stat st;
  if (::stat(flatpak_info.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return "flatpak";
  if (kind == facility::PackageKind::deb) return "apt";
  if (kind == facility::PackageKind::rpm) return "rpm";
  return std::nullopt;
}

std::optional<std::string> managed_by() {
  // A function-local static: concurrent first callers wait for the one computation.
  static const std::optional<std::string> managed = managed_by_for(facility::package_kind(), "/.flatpak-info");
  return managed;
}

}  // namespace updater
