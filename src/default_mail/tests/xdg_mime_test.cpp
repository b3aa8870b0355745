// The default handler through the desktop's real xdg-mime (generic mode, every directory it reads
// in a temporary place), through stand-ins that answer oddly, and the first-launch claim.
#include "default_mail/default_mail.hpp"
#include "default_mail/linux.hpp"

#include "essai_dir.hpp"

#include <gtest/gtest.h>

namespace {

namespace dl = default_mail::linux;
const std::string kName = "eu.quillane.desktop.mailto.desktop";

// The process environment for one test: generic desktop, every XDG directory under `d`, and a
// PATH of the system's programs with `first` in front.
class XdgMime : public ::testing::Test {
 protected:
  EssaiDir d;
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  void SetUp() override {
    for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                          "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "APPIMAGE"})
      ::unsetenv(v);
    ::setenv("HOME", (d.path / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (d.path / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (d.path / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (d.path / "sys-data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (d.path / "sys-config").c_str(), 1);
    std::filesystem::create_directories(d.path / "bin");
  }
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }
  // A stand-in xdg-mime first on PATH.
  void fake_xdg_mime(const std::string& body) {
    write_script(d.path / "bin" / "xdg-mime", "echo \"$@\" >> '" + (d.path / "appels").string() + "'\n" + body);
    ::setenv("PATH", ((d.path / "bin").string() + ":" + saved_path).c_str(), 1);
  }
  std::string calls() { return read_file(d.path / "appels"); }
  default_mail::App app() {
    default_mail::App a;
    a.data_dir = d.path / "data" / "eu.quillane.desktop";
    return a;
  }
};

TEST_F(XdgMime, TheRealXdgMimeMakesTheEntryTheDefaultAndForgetsItWithTheFile) {
  auto xdg = dl::Xdg::from_env();
  ASSERT_TRUE(xdg);
  // Nothing claims mailto: here: an empty answer, which is no failure, and no default.
  EXPECT_EQ(xdg->xdg_mime("query", "default", "x-scheme-handler/mailto"), "");
  EXPECT_FALSE(default_mail::is_default_mail_app());

  EXPECT_TRUE(default_mail::make_default_mail_app());
  EXPECT_TRUE(default_mail::is_default_mail_app());
  EXPECT_NE(read_file(d.path / "config" / "mimeapps.list").find("x-scheme-handler/mailto=" + kName), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(d.path / "data" / "applications" / kName));

  // Another program's entry made the default takes the place.
  write_script(d.path / "data" / "applications" / "autre.desktop",
               "[Desktop Entry]\nType=Application\nName=Autre\nExec=/bin/true %u\nMimeType=x-scheme-handler/mailto;");
  ASSERT_TRUE(xdg->xdg_mime("default", "autre.desktop", "x-scheme-handler/mailto"));
  EXPECT_FALSE(default_mail::is_default_mail_app());
  EXPECT_TRUE(default_mail::make_default_mail_app());

  std::filesystem::remove(d.path / "data" / "applications" / kName);
  EXPECT_FALSE(default_mail::is_default_mail_app());

  // The extra pairs reach xdg-mime: here they move its configuration elsewhere.
  dl::Xdg other{d.path / "data", {{"XDG_CONFIG_HOME", (d.path / "ailleurs").string()}}};
  // (The generic query names an entry only when its program exists.)
  EXPECT_FALSE(dl::set(other, kName, "/opt/absent/run"));
  EXPECT_TRUE(dl::set(other, kName, *dl::program()));
  EXPECT_TRUE(std::filesystem::exists(d.path / "ailleurs" / "mimeapps.list"));
}

TEST_F(XdgMime, OnlyTheEntryNameItselfWithWhiteSpaceAroundCounts) {
  const struct {
    std::string body;
    bool is_default;
  } cases[] = {
      {"printf '  " + kName + " \\n\\n'", true},
      {"printf '\\t" + kName + "'", true},
      {"printf '\\342\\200\\203" + kName + "\\302\\240\\n'", true},  // Unicode white space
      {"printf 'Eu.quillane.desktop.mailto.desktop\\n'", false},
      {"printf 'thunderbird.desktop\\n'", false},
      {"printf '" + kName + "x\\n'", false},
      {"printf '\\n'", false},
      {"printf '" + kName + "\\n'; exit 1", false},
      {"printf '\\377" + kName + "\\n'", false},
      {"exec sleep 30", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fake_xdg_mime(c.body);
    EXPECT_EQ(default_mail::is_default_mail_app(), c.is_default);
  }
  EXPECT_EQ(calls().rfind("query default x-scheme-handler/mailto\n", 0), 0u);
}

TEST_F(XdgMime, MakingTheDefaultTrustsTheQueryNotTheRequest) {
  // The request fails: false, and no query.
  fake_xdg_mime("[ \"$1\" = default ] && exit 4; echo " + kName);
  EXPECT_FALSE(default_mail::make_default_mail_app());
  EXPECT_EQ(calls(), "default " + kName + " x-scheme-handler/mailto\n");
  // The request succeeds but the desktop keeps another handler.
  std::filesystem::remove(d.path / "appels");
  fake_xdg_mime("[ \"$1\" = default ] && exit 0; echo autre.desktop");
  EXPECT_FALSE(default_mail::make_default_mail_app());
  EXPECT_EQ(calls(), "default " + kName + " x-scheme-handler/mailto\nquery default x-scheme-handler/mailto\n");
  // No xdg-mime at all.
  ::setenv("PATH", (d.path / "vide").c_str(), 1);
  EXPECT_FALSE(default_mail::is_default_mail_app());
  EXPECT_FALSE(default_mail::make_default_mail_app());
}

TEST_F(XdgMime, TheFirstLaunchClaimsOnceAndSaysSoOnStandardError) {
  const auto marker = d.path / "data" / "eu.quillane.desktop" / "messagerie-par-defaut-proposee";
  fake_xdg_mime("[ \"$1\" = default ] && { touch '" + (d.path / "fait").string() + "'; exit 0; }\n"
                "[ -e '" + (d.path / "fait").string() + "' ] && echo " + kName);
  ::testing::internal::CaptureStderr();
  default_mail::claim_on_first_launch(app());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[coque] messagerie par défaut du système au premier lancement : QUILLANE\n");
  EXPECT_EQ(read_file(marker), "1");
  EXPECT_EQ(calls(), "query default x-scheme-handler/mailto\ndefault " + kName +
                         " x-scheme-handler/mailto\nquery default x-scheme-handler/mailto\n");

  // A later launch: another program has become the default; only the entry is refreshed.
  std::filesystem::remove(d.path / "fait");
  std::filesystem::remove(d.path / "appels");
  const auto entry = d.path / "data" / "applications" / kName;
  { std::ofstream(entry) << "ancien"; }
  ::testing::internal::CaptureStderr();
  default_mail::claim_on_first_launch(app());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(d.path / "appels"));
  EXPECT_EQ(read_file(entry).substr(0, 16), "[Desktop Entry]\n");
}

TEST_F(XdgMime, AFirstLaunchAlreadyTheDefaultOrRefusedWritesTheMarkerFirst) {
  const auto marker = d.path / "data" / "eu.quillane.desktop" / "messagerie-par-defaut-proposee";
  fake_xdg_mime("echo " + kName);
  ::testing::internal::CaptureStderr();
  default_mail::claim_on_first_launch(app());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(calls(), "query default x-scheme-handler/mailto\n");
  EXPECT_EQ(read_file(marker), "1");
  // No entry existed: the refresh wrote none.
  EXPECT_FALSE(std::filesystem::exists(d.path / "data" / "applications" / kName));

  std::filesystem::remove(marker);
  ::setenv("PATH", (d.path / "vide").c_str(), 1);
  ::testing::internal::CaptureStderr();
  default_mail::claim_on_first_launch(app());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[coque] messagerie par défaut du système au premier lancement : inchangée (refusé par le système)\n");
  EXPECT_EQ(read_file(marker), "1");

  // No data directory: neither marker nor claim nor line.
  std::filesystem::remove(marker);
  default_mail::App none;
  ::testing::internal::CaptureStderr();
  default_mail::claim_on_first_launch(none);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
