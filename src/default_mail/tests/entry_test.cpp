// The desktop entry: its exact text for hostile program paths, checked against GIO's own
// desktop-entry launcher, and where and when it is written.
#include "default_mail/default_mail.hpp"
#include "default_mail/linux.hpp"

#include "essai_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace dl = default_mail::linux;
const std::string kName = "eu.quillane.desktop.mailto.desktop";

std::string entry_text(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=QUILLANE\nExec=" + exec +
         "\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\nTerminal=false\n";
}

struct Case {
  std::string dir;   // the hostile directory name that holds the program "run"
  std::string exec;  // the Exec value, with <D> for the temporary directory
  bool gio;          // launched through GIO as an oracle (GIO refuses paths holding "%")
};

// <D> stands for the temporary directory, which holds none of the reserved characters.
const Case kCases[] = {
    {"simple", "<D>/simple/run %u", true},
    {"mon appli", "\"<D>/mon appli/run\" %u", true},
    {"tab\there", "\"<D>/tab\there/run\" %u", true},
    {"dit \"oui\"", "\"<D>/dit \\\\\"oui\\\\\"/run\" %u", true},
    {"l'appli", "\"<D>/l'appli/run\" %u", true},
    {"cent%", "<D>/cent%%/run %u", false},
    {"cent% net", "\"<D>/cent%% net/run\" %u", false},
    {"$HOME", "\"<D>/\\\\$HOME/run\" %u", true},
    {"`id`", "\"<D>/\\\\`id\\\\`/run\" %u", true},
    {"a\\b", "\"<D>/a\\\\\\\\b/run\" %u", true},
    {"x;y&z|w", "\"<D>/x;y&z|w/run\" %u", true},
    {"<>~*?#()", "\"<D>/<>~*?#()/run\" %u", true},
    {"$(touch pris)", "\"<D>/\\\\$(touch pris)/run\" %u", true},
    {"été", "<D>/été/run %u", true},
    {"=[]{}!,", "<D>/=[]{}!,/run %u", true},
};

std::string replace_d(std::string s, const std::string& d) {
  for (std::size_t at; (at = s.find("<D>")) != std::string::npos;) s.replace(at, 3, d);
  return s;
}

// Launches the entry with one link through GIO (Debian's Python with its GObject bindings) and
// answers the arguments that the program received, one per line.
std::optional<std::string> launch_with_gio(const std::filesystem::path& entry, const std::filesystem::path& seen) {
  const std::string script =
      "import sys, gi\n"
      "from gi.repository import Gio\n"
      "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
      "sys.exit(2 if info is None else (0 if info.launch_uris(['mailto:a@x.fr?subject=%C3%A9t%C3%A9 $(id)'], None) else 3))\n";
  const std::string cmd = "/usr/bin/python3 -c \"$ESSAI_GIO\" \"$ESSAI_ENTREE\" >/dev/null 2>&1";
  ::setenv("ESSAI_GIO", script.c_str(), 1);
  ::setenv("ESSAI_ENTREE", entry.c_str(), 1);
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  for (int i = 0; i < 250 && !std::filesystem::exists(seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return read_file(seen);
}

TEST(Entry, ExecValueOfHostilePathsIsExactAndLaunchesTheProgramWithTheLinkAlone) {
  EssaiDir d;
  const std::string base = (d.path / "progs").string();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dir);
    const std::filesystem::path prog = d.path / "progs" / c.dir / "run";
    const std::filesystem::path seen = d.path / "vu.txt";
    std::filesystem::remove(seen);
    write_script(prog, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + seen.string() + "'");
    const std::filesystem::path home = d.path / "data";
    ASSERT_TRUE(dl::write_entry(home, kName, prog));
    const std::string text = read_file(home / "applications" / kName);
    EXPECT_EQ(text, entry_text(replace_d(c.exec, base)));
    if (!c.gio) continue;
    EXPECT_EQ(launch_with_gio(home / "applications" / kName, seen), "mailto:a@x.fr?subject=%C3%A9t%C3%A9 $(id)\n");
  }
  // Nothing ran that the paths spelled out.
  EXPECT_FALSE(std::filesystem::exists(d.path / "pris"));
}

TEST(Entry, PathsThatAreNotUtf8OrHoldALineBreakWriteNothing) {
  EssaiDir d;
  for (const std::string bad : {"/opt/a\nb/run", "/opt/a\rb/run", "/opt/\xe9t\xe9/run", "/opt/\xc3/run"}) {
    EXPECT_FALSE(dl::write_entry(d.path, kName, bad));
    EXPECT_FALSE(std::filesystem::exists(d.path / "applications" / kName));
  }
  // An applications directory that cannot be made, or an entry that cannot be written.
  write_script(d.path / "fichier" / "x", "");
  EXPECT_FALSE(dl::write_entry(d.path / "fichier" / "x", kName, "/opt/run"));
  std::filesystem::create_directories(d.path / "ro" / "applications");
  std::filesystem::permissions(d.path / "ro" / "applications", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_FALSE(dl::write_entry(d.path / "ro", kName, "/opt/run"));
  }
}

TEST(Entry, WrittenInPlaceAndRefreshedOnlyWhenItExists) {
  EssaiDir d;
  dl::Xdg xdg{d.path / "data", {}};
  const auto entry = d.path / "data" / "applications" / kName;
  EXPECT_FALSE(dl::refresh_entry(xdg, kName, "/opt/app/run"));
  EXPECT_FALSE(std::filesystem::exists(entry));
  ASSERT_TRUE(dl::write_entry(xdg.data_home, kName, "/opt/ancien/programme-au-nom-long"));
  // A link to the entry is followed, and the file behind it rewritten where it lies.
  std::filesystem::rename(entry, d.path / "vrai.desktop");
  std::filesystem::create_symlink(d.path / "vrai.desktop", entry);
  EXPECT_TRUE(dl::refresh_entry(xdg, kName, "/opt/app/run"));
  EXPECT_TRUE(std::filesystem::is_symlink(entry));
  EXPECT_EQ(read_file(d.path / "vrai.desktop"), entry_text("/opt/app/run %u"));
  std::filesystem::remove(entry);
  std::filesystem::create_directory(entry);
  EXPECT_FALSE(dl::refresh_entry(xdg, kName, "/opt/app/run"));
}

TEST(Entry, DataHomeAndProgramComeFromTheEnvironment) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  ::setenv("XDG_DATA_HOME", "/srv/donnees", 1);
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(dl::Xdg::from_env()->data_home, "/srv/donnees");
  EXPECT_TRUE(dl::Xdg::from_env()->extra_env.empty());
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(dl::Xdg::from_env()->data_home, "/home/u/.local/share");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dl::Xdg::from_env()->data_home, "/home/u/.local/share");
  ::setenv("HOME", "", 1);
  EXPECT_FALSE(dl::Xdg::from_env());
  EXPECT_FALSE(default_mail::is_default_mail_app());
  EXPECT_FALSE(default_mail::make_default_mail_app());
  ::setenv("HOME", saved_home.c_str(), 1);

  ::setenv("APPIMAGE", "/home/u/Applications/QUILLANE.AppImage", 1);
  EXPECT_EQ(dl::program(), "/home/u/Applications/QUILLANE.AppImage");
  ::setenv("APPIMAGE", "", 1);
  EXPECT_EQ(dl::program(), std::filesystem::canonical("/proc/self/exe"));
  ::unsetenv("APPIMAGE");
  EXPECT_EQ(default_mail::entry_name(), kName);
}

}  // namespace
