/*
 * Checks the suggested name against a table of headers, then runs the whole command with a fake
 * dialog and a fake blocking runner. Both fakes call back at once on the same thread, so the
 * answer is there when the command returns and no waiting is needed. Files go to a temporary
 * directory that each test removes at its end.
 */
#include "save_file/save_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using Headers = std::map<std::string, std::string>;

TEST(SaveFile, TheSuggestedNameFollowsTheHeaderRules) {
  // The cases cover a missing header, percent-decoding, separators in plain and encoded form,
  // bytes that force the fallback, and malformed escapes. For instance "%%41" gives "%A": the
  // first "%" is not followed by two hexadecimal digits and is copied, then "%41" decodes to "A".
  // The lone byte E9 is not valid UTF-8 and becomes EF BF BD, which is U+FFFD.
  const std::pair<Headers, std::string> cases[] = {
      {{}, "piece-jointe"},
      {{{"x-filename", "compte%20rendu.pdf"}}, "compte rendu.pdf"},
      {{{"X-Filename", "r%C3%A9sum%C3%A9.txt"}}, "résumé.txt"},
      {{{"x-filename", "caf%E9.txt"}}, "caf\xEF\xBF\xBD.txt"},
      {{{"x-filename", "a%2Fb%5Cc.txt"}}, "c.txt"},
      {{{"x-filename", "../../etc/passwd"}}, "passwd"},
      {{{"x-filename", "C:\\Users\\u\\doc.pdf"}}, "doc.pdf"},
      {{{"x-filename", "dossier/"}}, ""},
      {{{"x-filename", "dossier%5C"}}, ""},
      {{{"x-filename", ""}}, ""},
      {{{"x-filename", "a\tb.txt"}}, "a\tb.txt"},
      {{{"x-filename", "r\xC3\xA9sum\xC3\xA9.txt"}}, "piece-jointe"},
      {{{"x-filename", "a\nb"}}, "piece-jointe"},
      {{{"x-filename", "a\x7f"}}, "piece-jointe"},
      {{{"x-filename", "100%"}}, "100%"},
      {{{"x-filename", "%4"}}, "%4"},
      {{{"x-filename", "%zz%+1"}}, "%zz%+1"},
      {{{"x-filename", "%%41"}}, "%A"},
      {{{"x-filename", "%00nul"}}, std::string("\0nul", 4)},
  };
  for (const auto& [headers, want] : cases) EXPECT_EQ(save_file::suggested_name(headers), want) << want;
}

// A fresh directory for one test, removed with its contents when the object goes out of scope.
struct Dir {
  std::filesystem::path path;
  Dir() {
    std::string t = (std::filesystem::temp_directory_path() / "quillane-enregistrer-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, hence the mutable local string.
    path = ::mkdtemp(t.data());
  }
  ~Dir() { std::filesystem::remove_all(path); }
};

// Binary mode keeps the bytes exactly as written, so the comparison also covers NUL and newline.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The command run to its end with a dialog that answers `answer` at once.
support::Result<bool> run(const std::optional<std::filesystem::path>& answer, std::optional<std::vector<std::uint8_t>> body,
                          const Headers& headers, std::vector<std::string>* asked = nullptr) {
  // Empty until the answer arrives, which lets the callback detect a second answer and the end of
  // the helper detect a missing one.
  std::optional<support::Result<bool>> got;
  save_file::save_file_as(
      [&](const std::string& name, std::function<void(std::optional<std::filesystem::path>)> done) {
        if (asked) asked->push_back(name);
        done(answer);
      },
      [](std::function<void()> work) { work(); }, std::move(body), headers,
      [&](support::Result<bool> r) {
        EXPECT_FALSE(got) << "answered twice";
        got.emplace(std::move(r));
      });
  EXPECT_TRUE(got);
  return got ? std::move(*got) : support::Result<bool>(support::fail("pas de réponse"));
}

TEST(SaveFile, TheBodyIsWrittenWhereTheUserChoseOrNothingWhenCancelled) {
  Dir d;
  std::vector<std::string> asked;
  std::optional<std::filesystem::path> answer;
  // Holds a NUL, a byte that is not valid UTF-8 and a newline, which a text conversion on the way
  // would alter or cut short.
  const std::vector<std::uint8_t> bytes{0, 1, 2, 0xFF, '\n'};

  // Not raw bytes: no dialog.
  auto refused = run(answer, std::nullopt, {{"x-filename", "a.txt"}}, &asked);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "contenu attendu en octets bruts");
  EXPECT_TRUE(asked.empty());

  // Cancelled: false, nothing created.
  auto cancelled = run(answer, bytes, {{"x-filename", "a%20b.bin"}}, &asked);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
  // The name was asked for exactly once: the refused request before it added nothing to the list.
  EXPECT_EQ(asked, std::vector<std::string>{"a b.bin"});
  EXPECT_TRUE(std::filesystem::is_empty(d.path));

  answer = d.path / "sortie.bin";
  auto saved = run(answer, bytes, {}, &asked);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(*saved);
  // The explicit length 5 is needed because the literal begins with a NUL, at which a plain C
  // string would end.
  EXPECT_EQ(read(*answer), std::string("\0\1\2\xFF\n", 5));
  // An existing file is replaced, also by an empty body.
  { std::ofstream(*answer) << "un contenu plus long que le nouveau"; }
  // An empty body skips the write loop altogether, so the size of 0 comes from opening with
  // O_TRUNC.
  ASSERT_TRUE(run(answer, std::vector<std::uint8_t>{}, {}, &asked));
  EXPECT_EQ(std::filesystem::file_size(*answer), 0u);
  EXPECT_EQ(asked.back(), "piece-jointe");
}

TEST(SaveFile, AWriteThatFailsCarriesTheSystemsText) {
  Dir d;
  // Both cases fail in open(): the first because the parent directory does not exist, the second
  // because a directory cannot be opened for writing.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {d.path / "absent" / "a.txt", "écriture impossible : No such file or directory"},
      {d.path, "écriture impossible : Is a directory"},
  };
  for (const auto& [where, text] : cases) {
    auto r = run(where, std::vector<std::uint8_t>{1}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), text);
  }
  // Writes to /dev/full fail with "no space left", which exercises the failure after a successful
  // open; the part is skipped where the device is not writable.
  if (std::system("[ -w /dev/full ]") == 0) {
    auto full = save_file::write_file("/dev/full", std::vector<std::uint8_t>(10, 1));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "écriture impossible : No space left on device");
  }
}

}  // namespace
