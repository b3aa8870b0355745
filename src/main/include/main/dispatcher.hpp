#pragma once
// The page command dispatcher: the shell's 26 commands by exact name, each with its argument
// reading and the module that does the work.
//
// `dispatch` runs on the main thread. A "main" command runs at once and has replied before
// `dispatch` returns; a "task" command is started on the run time and replies from a worker
// thread later. The only errors of the dispatcher itself are the argument texts of main/args.hpp;
// every other rejection comes from the module that does the work.
#include "main/request.hpp"
#include "main/shell.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

enum class Runs { main, task };

// Reads the arguments, does the work and replies exactly once. The request is the handler's for
// the call, so that a secret among the arguments can be wiped where it lies once it is copied.
using Handler = void (*)(Shell& shell, Request& request, Reply reply);

// How a task is handed to the run time; the task reads the arguments, does the work and replies.
// Main thread, so it must neither block nor read the arguments.
using Submit = void (*)(Shell& shell, std::function<void()> task);

struct Command {
  std::string_view name;
  Runs runs;
  Handler handler;
  // For a task command whose invocations must reach their work in the order the page sent them
  // (the agent's calls): hands the task to an ordered queue. None: the task is started at once,
  // concurrently with the others.
  Submit submit = nullptr;
};

// All commands, grouped by the subsystem that does the work.
std::span<const Command> all_commands();

// The command of that exact name (case-sensitive), or null.
const Command* find_command(std::string_view name);

// Routes one invocation. Returns false, without replying, for a name that is not a command; the
// caller then rejects the call with `not_found_text`. Main thread.
bool dispatch(Shell& shell, Request request, Reply reply);

// "Command <name> not found".
std::string not_found_text(std::string_view name);

}  // namespace shell
