#pragma once
// The shell as the desktop's mail application: mailto: links from the command line and from a
// second start, queued for the page and announced; the desktop entry, the default handler and the
// claim made once per user at the first launch. No operation reports an error text: each answers
// a boolean, a list or nothing.
//
// A link is data: it is queued and sent to the page as a string, never opened or run here.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace default_mail {

// The application identifier that names the desktop entry.
inline constexpr const char* kIdentifier = "eu.quillane.desktop";
inline constexpr const char* kOpenEvent = "quillane-mailto://open";
inline constexpr const char* kMarker = "messagerie-par-defaut-proposee";

// mailto: links that arrived and that the page has not taken yet, in arrival order; no bound and
// no de-duplication. Safe from any thread.
struct PendingMailto {
  std::mutex lock;
  std::vector<std::string> urls;
};

// What the operations need of the application handle.
struct App {
  // Sends an event to every web view. Any thread; a failure is dropped.
  std::function<void(const std::string& event, const nlohmann::json& payload)> emit;
  // Shows, unminimises and focuses the main window (each failure ignored; nothing without one).
  std::function<void()> focus_window;
  // The per-user application data directory; none when it cannot be resolved.
  std::optional<std::filesystem::path> data_dir;
  std::shared_ptr<PendingMailto> pending;
};

// The identifier followed by ".mailto.desktop".
std::string entry_name();

// The arguments that parse as absolute URLs with the scheme "mailto" (lower-cased by parsing),
// each in its serialised form, in argument order. Anything else (a bare address, a web address, a
// file path, text that is not UTF-8, a mailto: URL with an authority or a path from "/") is
// dropped. Pure; any thread.
std::vector<std::string> mailtos_from_args(const std::vector<std::string>& args);

// Queues the links, announces each with kOpenEvent and focuses the window once; nothing at all
// when none is a mailto: link. Any thread.
void on_opened(const App& app, const std::vector<std::string>& urls);

// A launch's arguments without the program name: the links go to on_opened; with none, the window
// is only brought forward. Any thread (a second start's message may arrive off the main thread).
void on_launch_args(const App& app, const std::vector<std::string>& args);

void focus_window(const App& app);

// Takes the whole list, leaving it empty. Any thread.
std::vector<std::string> take_pending_mailto(PendingMailto& state);

// Whether the desktop's default mailto: handler is the shell's entry (one xdg-mime run); false on
// any failure. Blocking.
bool is_default_mail_app();

// Writes the entry and makes it the default, true only when a fresh query confirms it. Blocking.
bool make_default_mail_app();

// At every launch, rewrites an existing entry with the current program path; once per user (the
// marker in the data directory, written before the claim so that a refusal is not retried),
// makes the shell the default unless it already is, and says so in one "[coque] " line on
// standard error. Never fails; main thread.
void claim_on_first_launch(const App& app);

}  // namespace default_mail
