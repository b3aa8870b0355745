// The menu cut to its limits for the facility.
#include "app_menu/app_menu.hpp"

#include <algorithm>

namespace app_menu {
namespace {

constexpr std::string_view kPredefined[] = {
    "cut",  "copy", "paste",       "selectAll", "undo",     "redo",     "minimize",      "maximize",
    "fullscreen", "closeWindow", "hide", "hideOthers", "showAll", "services", "quit", "about"};

}  // namespace

// Each turn takes one lead byte and the continuation bytes after it, so the cut falls between
// characters. For "é!" (C3 A9 21) the position goes from 0 to 2, then to 3. Shorter text comes
// back whole.
std::string clip(std::string_view text) {
  std::size_t chars = 0, at = 0;
  while (at < text.size() && chars < kMaxChars) {
    ++at;
    // Continuation bytes belong to the character before them.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  return std::string(text.substr(0, at));
}

bool is_predefined(std::string_view item) {
  return std::find(std::begin(kPredefined), std::end(kPredefined), item) != std::end(kPredefined);
}

std::vector<webview::MenuSection> build(const std::vector<Section>& sections) {
  std::vector<webview::MenuSection> out;
  for (std::size_t s = 0; s < sections.size() && s < kMaxSections; ++s) {
    webview::MenuSection section{clip(sections[s].label), {}};
    const auto& entries = sections[s].items;
    // The index counts skipped entries too: one unknown predefined name among the first 64 leaves
    // 63 items, and the 65th entry does not move up.
    for (std::size_t e = 0; e < entries.size() && e < kMaxEntries; ++e) {
      webview::MenuItem item;
      if (const auto* c = std::get_if<CommandEntry>(&entries[e])) {
        item.kind = webview::MenuItem::Kind::Command;
        // Ids that differ only after the 200th character become equal here.
        item.id = clip(c->id);
        item.label = clip(c->label);
        // Passed on unclipped, unlike the texts.
        item.accelerator = c->accelerator;
      } else if (const auto* p = std::get_if<PredefinedEntry>(&entries[e])) {
        if (!is_predefined(p->item)) continue;
        item.kind = webview::MenuItem::Kind::Predefined;
        item.predefined = p->item;
        item.label = clip(p->label);
      } else {
        // The only alternative left in the variant.
        item.kind = webview::MenuItem::Kind::Separator;
      }
      section.items.push_back(std::move(item));
    }
    out.push_back(std::move(section));
  }
  return out;
}

// An empty list still reaches install, as an empty menu, and its status is returned unchanged.
support::Status set_app_menu(const Install& install, const std::vector<Section>& sections) {
  return install(build(sections));
}

}  // namespace app_menu
