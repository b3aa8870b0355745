#pragma once
// mailto: links handed to the shell on its command line or by a second start of the program.
#include "main/shell.hpp"

#include <string>
#include <vector>

namespace shell {

// The arguments that parse as absolute URLs with the scheme "mailto" (the scheme is lower-cased
// by parsing), each in its serialised form, in argument order. Anything else (a bare address, a
// web address, a file path, text that is not UTF-8) is dropped. Pure; any thread.
std::vector<std::string> mailtos_from_args(const std::vector<std::string>& args);

// Queues the links in PendingMailto, announces each with "quillane-mailto://open" and brings the
// window forward once; without a link it only brings the window forward. `args` excludes the
// program name. Never fails; any thread (the second start's message arrives off the main thread).
void on_launch_args(Shell& shell, const std::vector<std::string>& args);

}  // namespace shell
