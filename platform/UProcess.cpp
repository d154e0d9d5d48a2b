#include "UProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> args;
    return args;
}

std::string& ProgramPathOverride() {
    static std::string path;
    return path;
}

}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    SetProgramArguments(std::move(args));
}

void SetProgramArguments(std::vector<std::string> args) { Arguments() = std::move(args); }

int ParamCount() { return Arguments().empty() ? 0 : int(Arguments().size()) - 1; }

std::string ParamStr(int index) {
    if (index < 0 || size_t(index) >= Arguments().size()) return std::string();
    return Arguments()[size_t(index)];
}

std::string ProgramFilePath() {
    if (!ProgramPathOverride().empty()) return ProgramPathOverride();
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, size_t(n));
    return ParamStr(0);
}

void SetProgramFilePath(const std::string& path) { ProgramPathOverride() = path; }

TCaptureResult RunShellCapture(const std::string& command, const std::string& folder) {
    TCaptureResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    extern char** environ;
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return result;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n > 0) {
            result.Output.append(chunk, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    result.Started = true;
    return result;
}
