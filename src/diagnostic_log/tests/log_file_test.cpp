/*
 * Checks the log on real files in a temporary directory: appending, pumping with rotation, and
 * reading back. The fixture gives each test a log path whose directories do not exist yet, and
 * drives the pump through a pipe on the test's own thread. Expected texts are compared after
 * masking, and time stamps by their shape or by skipping their fixed width.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "diagnostic_log/diagnostic_log.hpp"
#include "support/testing.hpp"

namespace fs = std::filesystem;

namespace {

class LogDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    // A directory that does not exist yet: the first line creates it.
    dir_ = root_ / "eu.quillane.desktop" / "logs";
    path_ = *diagnostic_log::log_path(dir_);
  }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void write_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Runs the pump over `input` to completion; returns what it echoed.
  std::string pump(const std::string& input) {
    // The whole input is written before anyone reads, so it must fit in the pipe's buffer; a
    // larger one would block here for good. Closing the write end gives the pump its end of
    // stream. The pump closes in[0] but not echo_fd.
    int in[2];
    EXPECT_EQ(::pipe(in), 0);
    const fs::path echo = root_ / "echo";
    const int echo_fd = ::open(echo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    diagnostic_log::pump_blocking(in[0], path_, echo_fd);
    ::close(echo_fd);
    return slurp(echo);
  }

  support::testing::TempDir tmp_{"quillane-log"};
  fs::path root_, dir_, path_;
};

TEST_F(LogDir, NoDirectoryMeansNoPathAndNothingHappens) {
  EXPECT_FALSE(diagnostic_log::log_path(std::nullopt));
  diagnostic_log::append(std::nullopt, "rien");
  EXPECT_EQ(diagnostic_log::read_diagnostic_log(std::nullopt), "");
}

TEST_F(LogDir, AppendCreatesDirectoriesAndWritesStampedRedactedLines) {
  EXPECT_EQ(path_.filename(), "agent.log");
  diagnostic_log::append(path_, "[coque] envoi à jean@exemple.fr via https://smtp.exemple.fr/x?y");
  diagnostic_log::append(path_, "deuxième");
  const std::string text = slurp(path_);
  const std::regex shape(
      "\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z \\[coque\\] envoi à <adresse> via https://<hôte>/x\\?<…>\n"
      "\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z deuxième\n");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The umask can only be read by setting it, so it is put back at once. With 022 the expected
  // mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(LogDir, AppendToAnUnwritablePlaceIsSilent) {
  write_file(root_ / "fichier", "x");
  // A regular file stands where a directory is needed, so the log cannot be opened; append must
  // neither throw nor touch that file.
  diagnostic_log::append(root_ / "fichier" / "logs" / "agent.log", "perdu");
  EXPECT_EQ(slurp(root_ / "fichier"), "x");
}

TEST_F(LogDir, PumpEchoesUnchangedAndLogsRedacted) {
  const std::string echoed = pump("ligne a@b.fr\r\nsans fin de ligne \xff");
  // The echo keeps the address and the bad byte, but a line ending in CR LF comes out with LF
  // alone, and the unfinished last line gains a line feed.
  EXPECT_EQ(echoed, "ligne a@b.fr\nsans fin de ligne \xff\n");
  const std::string logged = slurp(path_);
  EXPECT_NE(logged.find("Z ligne <adresse>\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Z sans fin de ligne \xEF\xBF\xBD\n"), std::string::npos) << logged;
}

TEST_F(LogDir, PumpRotatesOnlyPastTwoMebibytes) {
  // A pumped line of 100 characters is 21 + 100 + 1 bytes in the log.
  const std::string line(100, 'x');
  const std::size_t written = 21 + line.size() + 1;
  // 2097152 bytes, the largest size that does not rotate. The first fill is 2097152 - 122 =
  // 2097030 bytes, so the pumped line ends exactly there.
  const std::uintmax_t exact = diagnostic_log::kRotateAt - 1;

  write_file(path_, std::string(exact - written, '.'));
  pump(line + "\n");
  EXPECT_EQ(fs::file_size(path_), exact);
  EXPECT_FALSE(fs::exists(dir_ / "agent.1.log"));

  // One byte more, and the same line reaches the threshold. The size is checked after the write,
  // so that line stays in the old file, which replaces the earlier generation, and only the next
  // line opens the new log.
  write_file(path_, std::string(exact - written + 1, '.'));
  write_file(dir_ / "agent.1.log", "ancienne génération\n");
  pump(line + "\nsuivante\n");
  EXPECT_EQ(fs::file_size(dir_ / "agent.1.log"), diagnostic_log::kRotateAt);
  const std::string fresh = slurp(path_);
  EXPECT_EQ(fresh.substr(21), "suivante\n");
}

TEST_F(LogDir, ReadBackOfNothingIsEmpty) { EXPECT_EQ(diagnostic_log::read_diagnostic_log(path_), ""); }

TEST_F(LogDir, ReadBackJoinsBothGenerationsRedacted) {
  write_file(dir_ / "agent.1.log", "ancien https://a.fr/x?q\n");
  write_file(path_, "récent b@c.fr \xff\n");
  // The older generation comes first, which keeps the lines in order of time.
  EXPECT_EQ(diagnostic_log::read_diagnostic_log(path_),
            "ancien https://<hôte>/x?<…>\nrécent <adresse> \xEF\xBF\xBD\n");
  fs::remove(dir_ / "agent.1.log");
  EXPECT_EQ(diagnostic_log::read_diagnostic_log(path_), "récent <adresse> \xEF\xBF\xBD\n");
}

TEST_F(LogDir, ReadBackOfLargeFilesKeepsTheEndOfTheLatestFromAWholeLine) {
  std::string old_lines, new_lines;
  // 600 KiB is more than the 512 KiB window, so the latest file fills it alone and nothing of the
  // older one may remain.
  for (int i = 0; old_lines.size() < 600 * 1024; ++i) old_lines += "ancienne ligne " + std::to_string(i) + "\n";
  for (int i = 0; new_lines.size() < 600 * 1024; ++i) {
    new_lines += "ligne é" + std::to_string(i) + " pour x@y.fr\n";
  }
  write_file(dir_ / "agent.1.log", old_lines);
  write_file(path_, new_lines);
  const std::string text = diagnostic_log::read_diagnostic_log(path_);
  EXPECT_EQ(text.find("ancienne"), std::string::npos);
  EXPECT_EQ(text.find("x@y.fr"), std::string::npos);
  EXPECT_TRUE(text.starts_with("ligne é")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with(" pour <adresse>\n"));
  // The kept raw window is 512 KiB less the partial first line, redacted afterwards.
  const std::string raw_tail = new_lines.substr(new_lines.size() - diagnostic_log::kReadBack);
  const std::string whole = raw_tail.substr(raw_tail.find('\n') + 1);
  EXPECT_EQ(text, std::regex_replace(whole, std::regex("x@y\\.fr"), "<adresse>"));
}

}  // namespace
