#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace platform {

namespace {

std::mutex g_command_line_mutex;
std::vector<std::string> g_command_line;
bool g_command_line_saved = false;

// The arguments as the kernel recorded them: NUL-separated in /proc/self/cmdline.
std::vector<std::string> read_proc_command_line() {
    std::vector<std::string> args;
    std::FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (!f) return args;
    std::string current;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    if (!current.empty()) args.push_back(current);
    std::fclose(f);
    return args;
}

}  // namespace

void save_command_line(int argc, const char* const* argv) {
    std::lock_guard lock(g_command_line_mutex);
    g_command_line.clear();
    for (int i = 0; i < argc; ++i) g_command_line.emplace_back(argv[i] ? argv[i] : "");
    g_command_line_saved = true;
}

std::vector<std::string> saved_command_line() {
    {
        std::lock_guard lock(g_command_line_mutex);
        if (g_command_line_saved) return g_command_line;
    }
    return read_proc_command_line();
}

std::string executable_path() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A result that fills the whole buffer may have been cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

struct PreparedSpawn::Impl {
    std::string path;
    std::vector<std::string> args;
    std::vector<char*> argv;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int setup_error = 0;
};

PreparedSpawn::PreparedSpawn(std::string path, std::vector<std::string> args) : impl_(new Impl) {
    impl_->path = std::move(path);
    impl_->args = std::move(args);
    for (std::string& a : impl_->args) impl_->argv.push_back(a.data());
    impl_->argv.push_back(nullptr);

    posix_spawn_file_actions_init(&impl_->actions);
    posix_spawnattr_init(&impl_->attr);
    // Only standard input, output and error reach the new process.
    impl_->setup_error = posix_spawn_file_actions_addclosefrom_np(&impl_->actions, 3);
    // A fatal-signal handler runs with its signal blocked and handlers
    // installed: the new process gets neither.
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&impl_->attr, &empty);
    posix_spawnattr_setsigdefault(&impl_->attr, &all);
    posix_spawnattr_setflags(&impl_->attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

PreparedSpawn::~PreparedSpawn() {
    posix_spawnattr_destroy(&impl_->attr);
    posix_spawn_file_actions_destroy(&impl_->actions);
    delete impl_;
}

int PreparedSpawn::spawn() const {
    if (impl_->setup_error != 0) return impl_->setup_error;
    pid_t pid = 0;
    return posix_spawn(&pid, impl_->path.c_str(), &impl_->actions, &impl_->attr, impl_->argv.data(), environ);
}

int spawn_detached(const std::string& path, const std::vector<std::string>& args) {
    return PreparedSpawn(path, args).spawn();
}

CommandResult run_and_capture(const std::vector<std::string>& args) {
    CommandResult result;
    if (args.empty()) return result;
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return result;
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (error == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    close(pipe_ends[0]);
    if (error != 0) return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.started = true;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool set_environment_variable(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

void exit_immediately(int status) { _exit(status); }

}  // namespace platform
