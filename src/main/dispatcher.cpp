/*
 * Joins the command groups into one list, indexes it by name and routes each invocation through
 * that index. Both tables are built on first use and then stay unchanged. A main command runs
 * inside dispatch, while a task command is packed with its request and reply and handed to the run
 * time or to the command's own queue.
 */
#include "main/dispatcher.hpp"

#include "commands/commands.hpp"

#include <unordered_map>
#include <vector>

namespace shell {
namespace {

const std::vector<Command>& all() {
  static const std::vector<Command> list = [] {
    std::vector<Command> v;
    for (auto group : {commands::agent(), commands::dictation(), commands::updater(),
                       commands::device_key(), commands::cps(), commands::desktop(),
                       commands::own()}) {
      v.insert(v.end(), group.begin(), group.end());
    }
    return v;
  }();
  return list;
}

const std::unordered_map<std::string_view, const Command*>& by_name() {
  static const auto map = [] {
    std::unordered_map<std::string_view, const Command*> m;
    // The keys and pointers refer into the list held by all(), so that list must never change once
    // built. If two groups used the same name, emplace would keep the first.
    for (const Command& c : all()) m.emplace(c.name, &c);
    return m;
  }();
  return map;
}

}  // namespace

std::span<const Command> all_commands() { return all(); }

const Command* find_command(std::string_view name) {
  auto it = by_name().find(name);
  return it == by_name().end() ? nullptr : it->second;
}

bool dispatch(Shell& shell, Request request, Reply reply) {
  const Command* cmd = find_command(request.command);
  if (cmd == nullptr) return false;
  if (cmd->runs == Runs::main) {
    cmd->handler(shell, request, std::move(reply));
    return true;
  }
  // Task commands read their arguments on the worker, like the rest of their work.
  auto task = [&shell, handler = cmd->handler, request = std::move(request),
               reply = std::move(reply)]() mutable { handler(shell, request, std::move(reply)); };
  // Only agent_call sets submit. The task owns its request and reply but refers to the shell,
  // which must outlive it.
  if (cmd->submit) cmd->submit(shell, std::move(task));
  else shell.runtime.spawn(std::move(task));
  return true;
}

std::string not_found_text(std::string_view name) {
  std::string s = "Command ";
  s.append(name).append(" not found");
  return s;
}

}  // namespace shell
