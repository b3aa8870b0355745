// Desktop integration: default mail application, mailto: links, application menu, theme and
// accent colours, saving a file chosen by the user.
#include "accent/accent.hpp"
#include "app_menu/app_menu.hpp"
#include "commands.hpp"
#include "default_mail/default_mail.hpp"
#include "fonds/fonds.hpp"
#include "hooks.hpp"
#include "main/args.hpp"
#include "save_file/save_file.hpp"

namespace shell::commands {
namespace {

default_mail::App mail_app(Shell& shell) {
  default_mail::App app;
  app.emit = [&host = shell.host](const std::string& event, const nlohmann::json& payload) { host.emit(event, payload); };
  app.focus_window = [&host = shell.host] { host.focus_window(); };
  app.data_dir = shell.host.data_dir();
  app.pending = shell.state.pending_mailto;
  return app;
}

void is_default_mail_app(Shell&, Request&, Reply reply) { reply(nlohmann::json(default_mail::is_default_mail_app())); }
void make_default_mail_app(Shell&, Request&, Reply reply) {
  reply(nlohmann::json(default_mail::make_default_mail_app()));
}

void take_pending_mailto(Shell& shell, Request&, Reply reply) {
  reply(nlohmann::json(default_mail::take_pending_mailto(*shell.state.pending_mailto)));
}

void set_app_menu(Shell& shell, Request& req, Reply reply) {
  auto value = args::value(req, "sections");
  if (!value) return reply(support::fail(value.take_error()));
  auto sections = app_menu::read_sections(*value);
  if (!sections) return reply(support::fail(args::invalid(req.command, "sections", sections.error())));
  auto installed = app_menu::set_app_menu(
      [&shell](const std::vector<webview::MenuSection>& menu) { return shell.host.set_app_menu(menu); }, *sections);
  if (!installed) return reply(support::fail(installed.take_error()));
  reply(nlohmann::json(nullptr));
}

// Null when the desktop's colours cannot be read: the page then keeps its own.
void fonds_couleurs(Shell&, Request&, Reply reply) {
  auto c = fonds::fonds_couleurs();
  reply(c ? fonds::to_json(*c) : nlohmann::json(nullptr));
}
void accent_couleur(Shell&, Request&, Reply reply) {
  auto a = accent::accent_couleur();
  reply(a ? accent::to_json(*a) : nlohmann::json(nullptr));
}

// No thread waits while the dialog is open: the dialog answers on the main thread and the write
// runs on the blocking pool, so that open dialogs cannot starve the workers that carry the agent.
void save_file_as(Shell& shell, Request& req, Reply reply) {
  save_file::save_file_as(
      [&host = shell.host](const std::string& name, std::function<void(std::optional<std::filesystem::path>)> done) {
        host.ask_save_path(name, std::move(done));
      },
      [&rt = shell.runtime](std::function<void()> work) { rt.spawn_blocking(std::move(work)); }, std::move(req.body),
      req.headers, [reply = std::move(reply)](support::Result<bool> saved) {
        if (!saved) return reply(support::fail(saved.take_error()));
        reply(nlohmann::json(*saved));
      });
}

constexpr Command kCommands[] = {
    {"is_default_mail_app", Runs::main, is_default_mail_app},
    {"make_default_mail_app", Runs::main, make_default_mail_app},
    {"take_pending_mailto", Runs::main, take_pending_mailto},
    {"set_app_menu", Runs::main, set_app_menu},
    {"fonds_couleurs", Runs::main, fonds_couleurs},
    {"accent_couleur", Runs::main, accent_couleur},
    {"save_file_as", Runs::task, save_file_as},
};

}  // namespace

namespace hooks {

void claim_on_first_launch(Shell& shell) { default_mail::claim_on_first_launch(mail_app(shell)); }

void on_launch_args(Shell& shell, const std::vector<std::string>& args) {
  default_mail::on_launch_args(mail_app(shell), args);
}

}  // namespace hooks

std::span<const Command> desktop() { return kCommands; }

}  // namespace shell::commands
