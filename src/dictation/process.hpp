#pragma once
// Child processes for the engine: spawning with pipes, writes that survive a closed pipe.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dictation::detail {

struct Spawned {
  pid_t pid = -1;
  int input = -1;   // write end of the child's standard input, or -1 when not piped
  int output = -1;  // read end of the child's standard output
};

// Starts `program` with `args`; standard error goes to the null device, standard input is a pipe
// when `pipe_input` (else the null device), standard output is a pipe. Our ends are close-on-exec
// and never on descriptors 0 to 2.
std::optional<Spawned> spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
                             bool pipe_input);

// Writes all of `data`; false on any error. A closed pipe gives an error, not SIGPIPE.
bool write_all(int fd, const char* data, std::size_t size);

}  // namespace dictation::detail
