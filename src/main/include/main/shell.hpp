#pragma once
// What every command handler is given: the run time, the application around it and the managed
// state, all registered before the first page loads.
#include "activity/activity.hpp"
#include "agent/agent.hpp"
#include "dictation/dictation.hpp"
#include "main/host.hpp"
#include "main/state.hpp"
#include "runtime/runtime.hpp"
#include "updater/updater.hpp"

#include <memory>

namespace shell {

struct Managed {
  std::shared_ptr<updater::PendingUpdateState> pending_update = std::make_shared<updater::PendingUpdateState>();
  std::shared_ptr<activity::AppActivity> activity = std::make_shared<activity::AppActivity>();
  std::shared_ptr<PendingMailto> pending_mailto = std::make_shared<PendingMailto>();
  // Registered by the plug-in that starts the agent, before the first page loads.
  std::shared_ptr<agent::AgentState> agent;
  // Registered by the set-up routine, with no running engine.
  std::shared_ptr<dictation::Dictation> dictation;
};

struct Shell {
  runtime::Runtime& runtime;
  Host& host;
  Managed state;
};

}  // namespace shell
