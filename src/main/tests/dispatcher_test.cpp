/*
 * Sends requests through the shell's dispatcher to a host without window, data directory or update
 * settings, and checks the exact answers. The fixture's call waits on a one-shot slot, so commands
 * that run on a worker and commands that answer at once are tested alike. Its result has two
 * layers: an empty optional means that the name is no command, while a failed Result inside it is
 * the command's own error. Some tests also read or fill sh.state directly, to see the effect of a
 * command rather than its reply.
 */
#include "main/dispatcher.hpp"

#include "test_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Members are built in the order declared: the run time and the host come first because the shell
// is made from them, and they are destroyed after it.
struct Dispatch : ::testing::Test {
  runtime::Runtime rt{2, 2};
  RecordingHost host;
  shell::Shell sh{rt, host, {}};

  // Dispatches and waits for the reply; empty when the name is not a command.
  std::optional<support::Result<json>> call(shell::Request req) {
    // The callback holds its own share of the slot, so a reply that comes after the wait below has
    // given up still has somewhere to go.
    auto slot = runtime::OneShot<support::Result<json>>::make();
    bool handled = shell::dispatch(sh, std::move(req), [slot](support::Result<json> r) {
      EXPECT_TRUE(slot->fulfil(std::move(r))) << "replied twice";
    });
    // A name that is not a command must be reported by the return value alone, without the reply
    // being called.
    if (!handled) {
      EXPECT_FALSE(slot->filled());
      return std::nullopt;
    }
    auto got = slot->wait_for(10s);
    EXPECT_TRUE(got) << "no reply";
    // The failure is already recorded. An error value is returned rather than nullopt, which
    // callers would take for an unknown command.
    if (!got) return support::Result<json>(support::fail("pas de réponse"));
    return std::move(*got);
  }

  static shell::Request named(std::string cmd, json args) {
    shell::Request r;
    r.command = std::move(cmd);
    r.args = std::move(args);
    return r;
  }
  // A request whose payload is raw bytes: the file name travels in a header and args is left
  // unset.
  static shell::Request bytes(std::string cmd) {
    shell::Request r;
    r.command = std::move(cmd);
    r.body = std::vector<std::uint8_t>{1, 2, 3};
    r.headers["x-filename"] = "a.txt";
    return r;
  }
};

TEST(Dispatcher, HoldsTheTwentySixCommandsWithTheirThreads) {
  // The commands expected to run as tasks; the set below holds those expected to run otherwise. A
  // command that changes from one kind to the other fails here until it is moved between the sets.
  const std::set<std::string> tasks = {"agent_call",       "dictation_available", "dictation_models_missing",
                                       "dictation_install_models", "check_update_now", "cps_read_card",
                                       "save_file_as"};
  const std::set<std::string> mains = {
      "dictation_start",   "dictation_stop",      "pending_update_version", "restart_now",
      "confirm_update_healthy", "update_exit_refusals", "update_managed_by", "device_key_public",
      "device_open",       "device_seal",         "device_key_reset",   "is_default_mail_app",
      "make_default_mail_app", "take_pending_mailto", "set_app_menu",   "fonds_couleurs",
      "accent_couleur",    "set_composing",       "read_diagnostic_log"};
  std::set<std::string> seen;
  for (const shell::Command& c : shell::all_commands()) {
    std::string name(c.name);
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    if (c.runs == shell::Runs::task) EXPECT_TRUE(tasks.count(name)) << name;
    else EXPECT_TRUE(mains.count(name)) << name;
    // Compares addresses, not names: the lookup must return the table's own entry, not a copy or
    // another entry.
    EXPECT_EQ(shell::find_command(name), &c);
  }
  // Every name seen was found in one of the two sets, and these hold 7 + 19 = 26 names. Seeing 26
  // distinct names therefore means that none is absent from the table.
  EXPECT_EQ(seen.size(), 26u);
  EXPECT_EQ(tasks.size() + mains.size(), 26u);
}

TEST_F(Dispatch, UnknownNamesAreNotHandledAndKeepTheirExactText) {
  // The lookup is exact: a different case, a trailing space or an empty name is not a command, and
  // the text of the error repeats the name unchanged.
  for (std::string name : {"Agent_call", "", "agent_call ", "AGENT_CALL", "quit"}) {
    EXPECT_FALSE(call(named(name, json::object()))) << name;
    EXPECT_EQ(shell::not_found_text(name), "Command " + name + " not found");
  }
}

// When bytes is true the request is built with a raw body and args is not used.
struct ArgCase {
  const char* command;
  json args;
  bool bytes;
  const char* error;
};

TEST_F(Dispatch, ArgumentErrorsCarryTheExactTexts) {
  // The cases cover a missing key, a value of the wrong type, a bytes payload where keys are
  // needed, and faults inside the menu sections, whose text gives the position, as in
  // "[0].items[0]". Where several keys are missing, the first one is named: agent_call without
  // arguments complains of method, not of params. An array in place of an object counts as having
  // no keys.
  const ArgCase cases[] = {
      {"agent_call", json::object(), false, "command agent_call missing required key method"},
      {"agent_call", {{"method", "getSettings"}}, false, "command agent_call missing required key params"},
      {"agent_call", {{"method", 3}, {"params", nullptr}}, false,
       "invalid args `method` for command `agent_call`: type must be string, but is number"},
      {"agent_call", json::object(), true,
       "command agent_call expected a value for key method but the IPC call used a bytes payload"},
      {"device_open", json::object(), false, "command device_open missing required key sealedB64"},
      {"device_seal", {{"envelopeKeyB64", "AA=="}}, false,
       "command device_seal missing required key recipientPublicKeyB64"},
      {"dictation_start", {{"language", nullptr}}, false,
       "invalid args `language` for command `dictation_start`: type must be string, but is null"},
      {"set_composing", {{"composing", "true"}}, false,
       "invalid args `composing` for command `set_composing`: type must be boolean, but is string"},
      {"set_composing", json::object(), true,
       "command set_composing expected a value for key composing but the IPC call used a bytes payload"},
      {"set_composing", json::array(), false, "command set_composing missing required key composing"},
      {"cps_read_card", {{"pin", 1234}}, false,
       "invalid args `pin` for command `cps_read_card`: type must be string, but is number"},
      {"set_app_menu", {{"sections", json::object()}}, false,
       "invalid args `sections` for command `set_app_menu`: type must be array, but is object"},
      {"set_app_menu", {{"sections", json::parse(R"([{"label":"Fichier","items":[{"kind":"checkbox"}]}])")}},
       false,
       "invalid args `sections` for command `set_app_menu`: [0].items[0]: unknown variant `checkbox`, "
       "expected one of `command`, `predefined`, `separator`"},
      {"set_app_menu", {{"sections", json::parse(R"([{"label":"F","items":[{"kind":"command","id":"a"}]}])")}},
       false, "invalid args `sections` for command `set_app_menu`: [0].items[0]: missing field `label`"},
      {"set_app_menu", {{"sections", json::parse(R"([{"label":"F","items":[{"id":"a"}]}])")}}, false,
       "invalid args `sections` for command `set_app_menu`: [0].items[0]: missing field `kind`"},
      {"save_file_as", {{"x-filename", "a.txt"}}, false, "contenu attendu en octets bruts"},
  };
  for (const ArgCase& c : cases) {
    auto r = call(c.bytes ? bytes(c.command) : named(c.command, c.args));
    // The optional shows that the name was handled, the Result inside it that the command refused
    // the arguments.
    ASSERT_TRUE(r) << c.command;
    ASSERT_FALSE(*r) << c.command << " " << c.args.dump();
    EXPECT_EQ(r->error(), c.error);
  }
  // None of the refused set_composing calls above may have touched the flag.
  EXPECT_FALSE(sh.state.activity->composing());
}

// Arguments that read well reach the module that does the work, whose own answer comes back.
TEST_F(Dispatch, ArgumentsThatReadWellReachTheWork) {
  // A null error means that the command must fail, but that its text is only checked for not being
  // an argument error.
  struct Case {
    const char* command;
    json args;
    const char* error;
  };
  // The pin may be absent, null or a string; all three get as far as the card reading. In the
  // menu, a null role or accelerator and an unknown key such as "extra" are accepted as well.
  const Case cases[] = {
      // The card middleware is not installed here, and the test host has no window for a menu.
      {"cps_read_card", json::object(), "cryptolib-absente"},
      {"cps_read_card", {{"pin", nullptr}}, "cryptolib-absente"},
      {"cps_read_card", {{"pin", "1234"}}, "cryptolib-absente"},
      // The test host has no data directory.
      {"device_open", {{"sealedB64", "AA=="}}, "répertoire des données de l'application introuvable"},
      {"device_seal", {{"envelopeKeyB64", "AA=="}, {"recipientPublicKeyB64", "AA=="}}, nullptr},
      // No dictation state before the set-up routine.
      {"dictation_start", {{"language", "fr"}}, "indisponible"},
      // The test host has no update settings: the facility cannot be set up.
      {"check_update_now", json::object(), "Updater does not have any endpoints set."},
      {"set_app_menu",
       {{"sections", json::parse(R"([{"label":"Édition","role":null,"items":[{"kind":"predefined","item":"copy",
          "label":"Copier","extra":1},{"kind":"separator"},{"kind":"command","id":"x","label":"X",
          "accelerator":null}]}])")}},
       "fenêtre indisponible"},
  };
  for (const Case& c : cases) {
    auto r = call(named(c.command, c.args));
    ASSERT_TRUE(r && !*r) << c.command;
    if (c.error) {
      EXPECT_EQ(r->error(), c.error) << c.command;
    }
    // Argument errors begin with one of these two prefixes, so an error without them comes from
    // the work itself.
    EXPECT_NE(r->error().rfind("command ", 0), 0u) << r->error();
    EXPECT_NE(r->error().rfind("invalid args ", 0), 0u) << r->error();
  }
  // The test host has no window for a dialog: as if cancelled.
  auto saved = call(bytes("save_file_as"));
  // The first test is for the optional and the second for the Result: giving up on the dialog is a
  // success with the value false, not an error.
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ(**saved, json(false));
}

// The PIN does not stay in the request's arguments: their copy is wiped when the reading starts.
TEST_F(Dispatch, TheCardPinIsWipedInTheArgumentsOnceTaken) {
  // One PIN short enough to be stored inside the string object and one that needs memory of its
  // own, since the wipe has to reach both places.
  for (const std::string pin : {"1234", "un code bien plus long que la mémoire d'une petite chaîne"}) {
    shell::Request req = named("cps_read_card", {{"pin", pin}});
    // The reference and the pointer are taken before the handler runs, so that the same memory can
    // be looked at afterwards.
    const std::string& in_args = req.args["pin"].get_ref<const std::string&>();
    const char* bytes = in_args.data();
    auto slot = runtime::OneShot<support::Result<json>>::make();
    // The handler is called directly because dispatch takes the request by move, and the test has
    // to keep the request to inspect its arguments.
    shell::find_command("cps_read_card")->handler(sh, req, [slot](support::Result<json> r) {
      slot->fulfil(std::move(r));
    });
    EXPECT_EQ(in_args, "");
    // An empty string does not prove a wipe, as clearing a string may leave its old characters in
    // the buffer. Each of the former bytes must be zero.
    EXPECT_EQ(std::string(bytes, pin.size()), std::string(pin.size(), '\0')) << "the bytes themselves";
    auto got = slot->wait_for(10s);
    ASSERT_TRUE(got);
    // The usual error for absent card middleware shows that the reading was still attempted after
    // the wipe.
    EXPECT_EQ(got->error(), "cryptolib-absente");
  }
}

// Without the engine in the resource directory, dictation answers its "nothing there" values.
TEST_F(Dispatch, DictationWithoutItsEngine) {
  auto available = call(named("dictation_available", json::object()));
  ASSERT_TRUE(available && *available);
  EXPECT_EQ(**available, json(false));
  auto missing = call(named("dictation_models_missing", json::object()));
  ASSERT_TRUE(missing && *missing);
  EXPECT_TRUE((*missing)->is_null());
  auto install = call(named("dictation_install_models", json::object()));
  // Installing is the one call here that fails. The questions answer false and null, and stopping
  // succeeds with null although nothing was started.
  ASSERT_TRUE(install && !*install);
  EXPECT_EQ(install->error(), "indisponible");
  auto stop = call(named("dictation_stop", json::object()));
  ASSERT_TRUE(stop && *stop);
  EXPECT_TRUE((*stop)->is_null());
}

TEST_F(Dispatch, SetComposingStoresTheFlag) {
  auto on = call(named("set_composing", {{"composing", true}}));
  ASSERT_TRUE(on && *on);
  EXPECT_TRUE((*on)->is_null());
  EXPECT_TRUE(sh.state.activity->composing());
  // The flag was true just before, so reading false afterwards proves that this call changed it.
  // The unknown key is ignored.
  auto off = call(named("set_composing", {{"composing", false}, {"other", 1}}));
  ASSERT_TRUE(off && *off);
  EXPECT_FALSE(sh.state.activity->composing());
}

TEST_F(Dispatch, ColoursThatCannotBeReadAreNull) {
  // Neither python3 nor gsettings to be found.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  // With no helper program to be found, both commands must still succeed, with null as their
  // value.
  for (const char* cmd : {"accent_couleur", "fonds_couleurs"}) {
    auto r = call(named(cmd, json::object()));
    ASSERT_TRUE(r && *r) << cmd;
    EXPECT_TRUE((*r)->is_null());
  }
  ::setenv("PATH", path.c_str(), 1);
}

// The first call returns the URLs in the order they were queued; the second must give an empty
// array, not null or an error.
TEST_F(Dispatch, TakePendingMailtoEmptiesTheList) {
  sh.state.pending_mailto->urls = {"mailto:a@exemple.fr", "mailto:b@exemple.fr"};
  auto first = call(named("take_pending_mailto", json::object()));
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, json::array({"mailto:a@exemple.fr", "mailto:b@exemple.fr"}));
  auto second = call(named("take_pending_mailto", json::object()));
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, json::array());
}

TEST_F(Dispatch, ReadDiagnosticLogIsTextEvenWithoutALog) {
  auto r = call(named("read_diagnostic_log", json::object()));
  ASSERT_TRUE(r && *r);
  // The host's log directory is unset here, and the command answers an empty string rather than an
  // error.
  EXPECT_EQ(**r, json(""));
}

}  // namespace
