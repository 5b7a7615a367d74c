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

// A program start prepared in advance, so that it can be carried out where
// memory must not be allocated (inside a fatal-signal handler).
//
// The new process runs `path` with `args` (args[0] included) in the then
// current folder and environment; it keeps standard input, output and error
// but no other open file, and starts with no signal blocked and every signal
// at its default handling. Nobody waits for it.
class PreparedSpawn {
public:
    PreparedSpawn(std::string path, std::vector<std::string> args);
    ~PreparedSpawn();
    PreparedSpawn(const PreparedSpawn&) = delete;
    PreparedSpawn& operator=(const PreparedSpawn&) = delete;

    // Starts the process; allocates nothing. Returns 0, or the error number.
    int spawn() const;

private:
    struct Impl;
    Impl* impl_;
};

// Prepares and starts in one go. Returns 0, or the error number.
int spawn_detached(const std::string& path, const std::vector<std::string>& args);

// What a program that ran to its end left behind.
struct CommandResult {
    bool started = false;  // false when the program could not be run (not found, no rights)
    int exit_status = -1;  // its exit status; -1 when it ended through a signal
    std::string output;    // everything it wrote to standard output
};

// Runs `args[0]` (searched on PATH when it holds no slash) with `args`, no shell
// between, waits for it and returns its standard output. Standard input and
// error are the caller's.
CommandResult run_and_capture(const std::vector<std::string>& args);

// Sets an environment variable of this process (and of the programs it starts
// later); false when it cannot be set.
bool set_environment_variable(const char* name, const char* value);

// Ends the process at once with `status`: no exit handlers, no destructors.
[[noreturn]] void exit_immediately(int status);

}  // namespace platform
