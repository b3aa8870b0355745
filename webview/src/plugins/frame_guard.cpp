// The frame guard: one script in every frame, which acts in sub-frames only.
#include "impl.hpp"
#include "webview/plugins.hpp"

namespace webview {

void add_script(App& app, std::string source, bool all_frames) {
  app.impl().scripts.push_back({std::move(source), all_frames});
}

void add_frame_guard(App& app) {
  app.add_plugin("garde-cadres", [](App& a) -> support::Status {
    a.impl().scripts.push_back({frame_guard_script(), true});
    return {};
  });
}

}  // namespace webview
