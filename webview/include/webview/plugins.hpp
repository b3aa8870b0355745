#pragma once
// The framework's plug-ins. Each add_* registers a set-up on the App (main thread, before run());
// register them in the order in which they must run.
#include "webview/app.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace webview {

// A second start of the program: its arguments (program name removed) and working directory.
// Runs on the main thread of the first instance.
using SecondStartHandler =
    std::function<void(App&, std::vector<std::string> args, std::string cwd)>;

// Claims the identifier on the session bus. When another instance holds it, hands it this
// process's arguments and ends this process with status 0 during its set-up. Without a session
// bus the program runs alone.
void add_single_instance(App& app, SecondStartHandler on_second_start);

// Restores size, position, maximized, visible and fullscreen from `file_name` in the data dir
// when the window is created; saves them when they change and at exit. Decorations are not saved.
void add_window_state(App& app, std::string file_name = ".window-state.json");

// The page's `Notification` shown through the desktop's notification service; notification
// permission granted to the own origin only.
void add_notification(App& app);

// The update facility, set up from the configuration's updater settings (see updates.hpp and
// `update_settings`). Its set-up never fails: a facility that cannot work answers its error when
// it is used. Its name: "updater".
void add_updater(App& app);

// The updater settings when the update plug-in is registered; else none (every check then fails
// with the facility's "no endpoints" text). Any thread.
updates::Settings update_settings(const App& app);

// Native file dialogs (see ask_save_path).
void add_dialog(App& app);

// A script in every frame that, in sub-frames, fixes the bridge's global names and `chrome` to
// undefined (not writable, not configurable). Its name: "garde-cadres".
void add_frame_guard(App& app);

// A script injected at document start, after the page bridge, in every frame or in the top
// frame only. Main thread, before run() or from a plug-in set-up.
void add_script(App& app, std::string source, bool all_frames);

// Shows the native save dialog with `suggested_name`; `done` gets the chosen path, or nothing
// when cancelled or when there is no window. Any thread; `done` runs on the main thread.
void ask_save_path(App& app, std::string suggested_name,
                   std::function<void(std::optional<std::filesystem::path>)> done);

}  // namespace webview
