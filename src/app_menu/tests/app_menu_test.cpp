/*
 * Checks how JSON menu descriptions become webview menu sections: limits, skipped entries,
 * clipping, optional fields and error texts. Successful cases go through built, which parses with
 * read_sections, passes the result to set_app_menu and returns what the recording installer
 * received, so both steps are tested together. That installer leaves its argument in installed,
 * which outlives a single test and is replaced at each call.
 */
#include "app_menu/app_menu.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

std::vector<webview::MenuSection> installed;
support::Status record(const std::vector<webview::MenuSection>& s) {
  installed = s;
  return {};
}

// A failed parse is reported with its error text and yields an empty list, so read is dereferenced
// only when it holds sections.
std::vector<webview::MenuSection> built(const json& sections) {
  auto read = app_menu::read_sections(sections);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  if (!read) return {};
  EXPECT_TRUE(app_menu::set_app_menu(record, *read));
  return installed;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(AppMenu, SectionsAndEntriesBeyondTheLimitsAreDroppedAndUnknownNamesSkipped) {
  json many = json::array();
  for (int i = 0; i < 13; ++i) many.push_back({{"label", "S" + std::to_string(i)}, {"items", json::array()}});
  auto menu = built(many);
  ASSERT_EQ(menu.size(), 12u);
  EXPECT_EQ(menu.back().label, "S11");
  // The installer must be called for an empty list too: otherwise installed would still hold the
  // twelve sections from above.
  EXPECT_TRUE(built(json::array()).empty());

  json items = json::array();
  for (int i = 0; i < 70; ++i) {
    // Names are matched with case, so "Copy" is unknown although "copy" is valid.
    if (i == 3 || i == 40 || i == 63) items.push_back({{"kind", "predefined"}, {"item", "Copy"}, {"label", "x"}});
    else if (i == 10) items.push_back({{"kind", "separator"}});
    else if (i == 20) items.push_back({{"kind", "predefined"}, {"item", "quit"}, {"label", "Quitter"}});
    else items.push_back({{"kind", "command"}, {"id", "c" + std::to_string(i)}, {"label", "C"}});
  }
  menu = built(json::array({{{"label", "Fichier"}, {"role", "file"}, {"items", items}}}));
  ASSERT_EQ(menu.size(), 1u);
  // The cut to 64 entries comes before the skipping: positions 0 to 63 hold three unknown names,
  // and 64 - 3 = 61. Skipping first would leave 67 entries, and 64 after the cut.
  ASSERT_EQ(menu[0].items.size(), 61u);
  // Entries after a skipped one move down, so the separator from position 10 lands at 9 and the
  // quit item from 20 at 19.
  EXPECT_EQ(menu[0].items[3].id, "c4");
  EXPECT_EQ(menu[0].items[9].kind, webview::MenuItem::Kind::Separator);
  EXPECT_EQ(menu[0].items[19].kind, webview::MenuItem::Kind::Predefined);
  EXPECT_EQ(menu[0].items[19].predefined, "quit");
  EXPECT_EQ(menu[0].items[19].label, "Quitter");
  EXPECT_EQ(menu[0].items.back().id, "c62");

  // Only unknown names: an empty submenu; each of the 16 names gives its item.
  menu = built(json::array({{{"label", "Vide"}, {"items", {{{"kind", "predefined"}, {"item", "print"}, {"label", "p"}}}}}}));
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_TRUE(menu[0].items.empty());
  json all = json::array();
  for (const char* n : {"cut", "copy", "paste", "selectAll", "undo", "redo", "minimize", "maximize", "fullscreen",
                        "closeWindow", "hide", "hideOthers", "showAll", "services", "quit", "about"})
    all.push_back({{"kind", "predefined"}, {"item", n}, {"label", n}});
  EXPECT_EQ(built(json::array({{{"label", "Tout"}, {"items", all}}}))[0].items.size(), 16u);
}

TEST(AppMenu, TextsAreClippedToTwoHundredCharactersNotBytes) {
  const std::string accents = repeat("é", 200);
  const auto menu = built(json::array({{{"label", repeat("a", 250)},
                                        {"items",
                                         {{{"kind", "command"}, {"id", repeat("i", 201)}, {"label", accents},
                                           {"accelerator", repeat("Shift+", 40) + "N"}, {"enabled", false}},
                                          {{"kind", "predefined"}, {"item", "copy"}, {"label", repeat("😀", 210)}}}}}}));
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].label, repeat("a", 200));
  EXPECT_EQ(menu[0].items[0].id, repeat("i", 200));
  // Exactly 200 characters stay whole although they take 400 bytes in UTF-8; a byte limit would
  // halve this label.
  EXPECT_EQ(menu[0].items[0].label, accents);
  // Accelerators are not clipped: 40 * 6 + 1 = 241 characters come back unchanged.
  EXPECT_EQ(menu[0].items[0].accelerator, repeat("Shift+", 40) + "N");
  EXPECT_EQ(menu[0].items[1].label, repeat("😀", 200));
  EXPECT_EQ(app_menu::clip(repeat("é", 201)), accents);
  EXPECT_EQ(app_menu::clip(""), "");
  // An empty label is a text like any other.
  EXPECT_EQ(built(json::array({{{"label", ""}, {"items", json::array()}}}))[0].label, "");
}

TEST(AppMenu, RoleAndAcceleratorMayBeAbsentOrNull) {
  // The outer optional decides whether the key exists, the json inside it what the value is: no
  // role key, a null role, and "edit".
  for (const std::optional<json>& role : {std::optional<json>{}, std::optional<json>{nullptr}, std::optional<json>{"edit"}}) {
    json section = {{"label", "Édition"},
                    {"items", {{{"kind", "command"}, {"id", "a"}, {"label", "A"}},
                               {{"kind", "command"}, {"id", "b"}, {"label", "B"}, {"accelerator", nullptr}}}}};
    if (role) section["role"] = *role;
    const auto menu = built(json::array({section}));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].items[0].accelerator, std::nullopt);
    EXPECT_EQ(menu[0].items[1].accelerator, std::nullopt);
  }
}

TEST(AppMenu, UnreadableSectionsAndAFailingFacility) {
  // Messages begin with a zero-based path to the faulty element, absent for the top-level value. A
  // wrong type puts the field in the path, while a missing field is reported on the object that
  // lacks it.
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "type must be array, but is object"},
      {R"([{"label":"F","items":[{"kind":"checkbox"}]}])",
       "[0].items[0]: unknown variant `checkbox`, expected one of `command`, `predefined`, `separator`"},
      {R"([{"label":"F","items":[{"id":"a","label":"A"}]}])", "[0].items[0]: missing field `kind`"},
      {R"([{"label":"F","items":[{"kind":"command","id":"a"}]}])", "[0].items[0]: missing field `label`"},
      {R"([{"label":"F","items":[{"kind":"command","id":"a","label":"A","accelerator":3}]}])",
       "[0].items[0].accelerator: type must be string, but is number"},
      {R"([{"items":[]}])", "[0]: missing field `label`"},
      {R"([{"label":"F","items":{}}])", "[0].items: type must be array, but is object"},
      {R"([{"label":"F","role":1,"items":[]}])", "[0].role: type must be string, but is number"},
  };
  for (const auto& [text, message] : cases) {
    auto read = app_menu::read_sections(json::parse(text));
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), message);
  }
  auto read = app_menu::read_sections(json::parse(R"([{"label":"F","items":[]}])"));
  ASSERT_TRUE(read);
  // The sections are valid here, so the error can only come from the installer, and its text must
  // reach the caller unchanged.
  auto failed = app_menu::set_app_menu([](const auto&) -> support::Status { return support::fail("fenêtre indisponible"); },
                                       *read);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "fenêtre indisponible");
}

}  // namespace
