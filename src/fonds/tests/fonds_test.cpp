/*
 * Tests the colour check, the reading chain, the command and the probe's text. The reading cases
 * go through lire, couleurs and to_json without starting a process. The command tests put a shell
 * script named python3 first on PATH, so fonds_couleurs runs for real against a chosen output and
 * exit status.
 */
#include "fonds/fonds.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;

const char* kLine =
    R"({"base":"#ffffff","bg":"#f6f5f4","border":"#cdc7c2","error":"#cc0000","fg":"#2e3436","scheme":"light",)"
    R"("selection":"#3584e4","selection_fg":"#ffffff","success":"#33d17a","warning":"#f57900"})";

// Keeps the two kinds of failure apart: nullopt when lire fails, a JSON null when couleurs refuses
// what was read.
std::optional<json> read(std::string_view text) {
  auto l = fonds::lire(text);
  if (!l) return std::nullopt;
  auto c = fonds::couleurs(*l);
  if (!c) return json(nullptr);
  return fonds::to_json(*c);
}

TEST(Fonds, Hexa) {
  for (const char* ok : {"#000000", "#ffffff", "#FFFFFF", "#a1B2c3"}) EXPECT_TRUE(fonds::est_hexa(ok)) << ok;
  // The last entry uses fullwidth letters of three bytes each in UTF-8, so its size is 19, not 7.
  // "#12345g" and "# 12345" have the right length and fail on a character.
  for (const char* bad : {"", "#12345", "#1234567", "123456", "#12345g", "# 12345", "#ff ff f", "#ｆｆｆｆｆｆ"})
    EXPECT_FALSE(fonds::est_hexa(bad)) << bad;
}

TEST(Fonds, ProbeLinesAreReadStrictlyAndRenamed) {
  const json full = {{"bg", "#f6f5f4"},     {"surface", "#ffffff"},          {"text", "#2e3436"},
                     {"selection", "#3584e4"}, {"selection_contrast", "#ffffff"}, {"border", "#cdc7c2"},
                     {"scheme", "light"},   {"danger", "#cc0000"},           {"warning", "#f57900"},
                     {"success", "#33d17a"}};
  const json six = {{"bg", "#2b2b2b"}, {"surface", "#FFFFFF"}, {"text", "#eeeeee"}, {"selection", "#3584e4"},
                    {"selection_contrast", "#ffffff"}, {"border", "#1b1b1b"}, {"scheme", "dark"}};
  // Left without its closing brace so that each case can append members before ending the object.
  const char* six_line = R"({"scheme":"dark","border":"#1b1b1b","selection_fg":"#ffffff","selection":"#3584e4",)"
                         R"("fg":"#eeeeee","base":"#FFFFFF","bg":"#2b2b2b")";
  struct Case {
    std::string text;
    std::optional<json> want;  // none: unreadable; null: read but refused
  };
  const Case cases[] = {
      {std::string(kLine) + "\n", full},
      {std::string(" \t") + kLine + "\r\n\n", full},
      {std::string(six_line) + "}", six},
      {std::string(six_line) + R"(,"accent":"#123456","autre":{"x":[1]}})", six},
      {std::string(six_line) + R"(,"error":null,"warning":null})", six},
      // An invalid optional colour drops that colour alone.
      {std::string(six_line) + R"(,"error":"#12345","success":"#00ff00"})", [&] {
         // "#12345" has five digits, so "danger" is missing from the expected object while
         // "success" is kept.
         json j = six;
         j["success"] = "#00ff00";
         return j;
       }()},
      {std::string(six_line) + R"(,"error":"rouge"})", six},
      // Refused.
      {R"({"scheme":"Dark","border":"#1b1b1b","selection_fg":"#ffffff","selection":"#3584e4","fg":"#eeeeee","base":"#ffffff","bg":"#2b2b2b"})",
       json(nullptr)},
      {R"({"scheme":"dark","border":"#1b1b1","selection_fg":"#ffffff","selection":"#3584e4","fg":"#eeeeee","base":"#ffffff","bg":"#2b2b2b"})",
       json(nullptr)},
      // Unreadable.
      {std::string(six_line) + R"(,"bg":"#000000"})", std::nullopt},
      {std::string(six_line) + R"(,"error":1})", std::nullopt},
      {R"({"scheme":"dark","border":"#1b1b1b","selection_fg":"#ffffff","selection":"#3584e4","fg":"#eeeeee","base":"#ffffff"})",
       std::nullopt},
      {R"({"scheme":"dark","border":"#1b1b1b","selection_fg":"#ffffff","selection":"#3584e4","fg":"#eeeeee","base":"#ffffff","bg":null})",
       std::nullopt},
      {std::string(kLine) + kLine, std::nullopt},
      {"[" + std::string(kLine) + "]", std::nullopt},
      {"", std::nullopt},
      {"sonde-fonds: Gtk.init_check a echoue", std::nullopt},
  };
  // An empty optional never equals one holding a JSON null, so a case fails if the text is
  // rejected at the wrong stage.
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.want) << c.text;
}

// A stand-in python3 first on PATH.
struct FakePython : ::testing::Test {
  std::filesystem::path dir;
  // Copied into a string before SetUp runs, since setenv may invalidate the pointer getenv
  // returned.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string t = (std::filesystem::temp_directory_path() / "quillane-sonde-XXXXXX").string();
    dir = ::mkdtemp(t.data());
    ::setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);
  }
  // PATH belongs to the whole process, so it is put back for the tests that follow.
  void TearDown() override {
    ::setenv("PATH", saved.c_str(), 1);
    std::filesystem::remove_all(dir);
  }
  void python(const std::string& body) {
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before it is made executable and run. A second call replaces the first script.
    std::ofstream(dir / "python3") << "#!/bin/sh\n" << body << "\n";
    ::chmod((dir / "python3").c_str(), 0755);
  }
};

TEST_F(FakePython, TheCommandRunsTheProbeAndAnswersNullOnAnyFailure) {
  // The probe comes as "-c" and its text, which ends its own output.
  python("[ \"$1\" = -c ] && printf '%s' \"$2\" > '" + (dir / "script").string() + "'; printf '%s\\n' '" +
         std::string(kLine) + "'");
  // The fake python3 saves its second argument to a file, then prints kLine as the probe's answer.
  auto c = fonds::fonds_couleurs();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->scheme, "light");
  EXPECT_EQ(c->danger, "#cc0000");
  std::ifstream in(dir / "script");
  // printf '%s' adds no newline, so the saved file must match the probe byte for byte.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fonds::sonde());

  // In turn: a good line with exit status 1, a message on stderr only with status 1, a good line
  // after the byte 0xFF, which is never valid UTF-8, and success with no output.
  for (const std::string& body : {"printf '%s' '" + std::string(kLine) + "'; exit 1",
                                  std::string("echo 'sonde-fonds: gi/GTK3 indisponible' >&2; exit 1"),
                                  "printf '\\377%s' '" + std::string(kLine) + "'", std::string("exit 0")}) {
    python(body);
    EXPECT_FALSE(fonds::fonds_couleurs()) << body;
  }
  ::setenv("PATH", (dir / "vide").c_str(), 1);
  // PATH now names a directory that was never created, so no python3 can be found there.
  EXPECT_FALSE(fonds::fonds_couleurs());
}

TEST(Fonds, TheProbeIsThePythonProgramItSaysItIs) {
  const std::string_view s = fonds::sonde();
  EXPECT_NE(s.find("gi.require_version(\"Gtk\", \"3.0\")"), std::string_view::npos);
  EXPECT_NE(s.find("Gtk.init_check a echoue (pas d'affichage)"), std::string_view::npos);
  // This sequence would end a raw string literal whose delimiter is sonde_fonds, so it must not
  // appear in the text itself.
  EXPECT_EQ(s.find(")sonde_fonds"), std::string_view::npos);
}

}  // namespace
