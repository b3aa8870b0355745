// The commands' bodies and the first-launch claim.
#include "default_mail/default_mail.hpp"
#include "default_mail/linux.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <system_error>

namespace default_mail {

bool is_default_mail_app() {
  const std::string name = entry_name();
  auto xdg = linux::Xdg::from_env();
  if (!xdg) return false;
  auto now = xdg->xdg_mime("query", "default", "x-scheme-handler/mailto");
  // The comparison is exact, so an entry of another name for the same program does not count.
  return now && !now->empty() && *now == name;
}

bool make_default_mail_app() {
  const std::string name = entry_name();
  auto xdg = linux::Xdg::from_env();
  auto program = linux::program();
  if (!xdg || !program) return false;
  return linux::set(*xdg, name, *program);
}

void claim_on_first_launch(const App& app) {
  auto xdg = linux::Xdg::from_env();
  auto program = linux::program();
  // Done at every launch, before the marker is looked at, so the entry follows a program that was
  // moved. The result has no bearing on the claim.
  if (xdg && program) (void)linux::refresh_entry(*xdg, entry_name(), *program);

  // Without a data directory no marker could be kept, and the claim would be repeated at each
  // launch.
  if (!app.data_dir) return;
  const std::filesystem::path marker = *app.data_dir / kMarker;
  struct stat st;
  // Only the marker's presence counts, not its content.
  if (::stat(marker.c_str(), &st) == 0) return;
  // Written before the claim: a refused or failed claim is not asked again at later launches.
  std::error_code ec;
  std::filesystem::create_directories(*app.data_dir, ec);
  {
    std::ofstream out(marker, std::ios::binary | std::ios::trunc);
    out << '1';
  }
  // Already the default: the marker stays, but nothing is changed or printed.
  if (is_default_mail_app()) return;
  const bool claimed = make_default_mail_app();
  std::fprintf(stderr, "[coque] messagerie par défaut du système au premier lancement : %s\n",
               claimed ? "QUILLANE" : "inchangée (refusé par le système)");
  std::fflush(stderr);
}

}  // namespace default_mail
