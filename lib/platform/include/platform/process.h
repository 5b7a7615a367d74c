#pragma once
// The running program as a process: where its executable lives, the command
// line it was started with, and starting it again.
#include <string>
#include <vector>

namespace platform {

// Keeps a copy of the program's arguments (argv[0] included) so the program
// can later be started again with exactly the same command line.
void save_command_line(int argc, const char* const* argv);

// The saved arguments; when none were saved, the arguments the process was
// started with as the system recorded them.
std::vector<std::string> saved_command_line();

// The full path of the running executable, or "" when it cannot be found.
std::string executable_path();

// Starts `path` with `args` (args[0] included) in the current folder and
// environment, without waiting for it. The new process keeps standard input,
// output and error but no other open file, starts with no signal blocked and
// every signal at its default handling. Returns 0, or the error number.
int spawn_detached(const std::string& path, const std::vector<std::string>& args);

// Ends the process at once with `status`: no exit handlers, no destructors.
[[noreturn]] void exit_immediately(int status);

} // namespace platform
