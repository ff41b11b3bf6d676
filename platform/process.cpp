#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/termination.h"
#include "platform/thread.h"

extern char** environ;

namespace platform {
namespace {

std::mutex g_hookLock;
StartProgramHook g_hook;

std::string Describe(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& a : argv) text += (text.empty() ? "" : " ") + a;
    return text;
}

// posix_spawnp with standard input from /dev/null and, when given, standard output into a pipe
// and `linkFd` as descriptor 3 with nothing above it. The child gets the default signal mask and
// dispositions, whatever this process set.
bool Spawn(const std::vector<std::string>& argv, int outputFd, pid_t& pid, int linkFd = -1) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) {
        if (a.find('\0') != std::string::npos) return false;
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              (outputFd < 0 || posix_spawn_file_actions_adddup2(&actions, outputFd, 1) == 0) &&
              (linkFd < 0 || (posix_spawn_file_actions_adddup2(&actions, linkFd, 3) == 0 &&
                              posix_spawn_file_actions_addclosefrom_np(&actions, 4) == 0)) &&
              posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
              posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (ok) ok = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ) == 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

void ReapInBackground(pid_t pid) {
    // Nobody waits for the child: a thread of its own collects its exit, so no zombie stays.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until the process ends; it did start.
    }
}

int StatusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

}  // namespace

void EndProcessNow(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

// Straight to the kernel: the C library's and the sanitizers' exit hooks may
// take locks the stuck main thread holds, or rewrite the status.
void EndProcessAtOnce(int status) {
    for (;;) syscall(SYS_exit_group, status);
}

void SetStartProgramHook(StartProgramHook hook) {
    std::lock_guard lk(g_hookLock);
    g_hook = std::move(hook);
}

bool StartProgram(const std::vector<std::string>& argv) {
    {
        std::unique_lock lk(g_hookLock);
        if (g_hook) {
            StartProgramHook hook = g_hook;
            lk.unlock();
            return hook(argv);
        }
    }
    if (CurrentBackend() == Backend::Headless) {
        DebuggerWrite("StartProgram: headless, not started: " + Describe(argv) + "\n");
        return false;
    }
    pid_t pid = 0;
    if (!Spawn(argv, -1, pid)) {
        DebuggerWrite("StartProgram: cannot start: " + Describe(argv) + "\n");
        return false;
    }
    ReapInBackground(pid);
    return true;
}

bool StartProgramWithDescriptor(const std::vector<std::string>& argv, int fd) {
    if (fd < 0) return false;
    // dup2 onto itself would keep close-on-exec set: move a descriptor 3 out of the way first.
    int moved = -1;
    if (fd == 3) {
        moved = fcntl(fd, F_DUPFD_CLOEXEC, 4);
        if (moved < 0) return false;
        fd = moved;
    }
    pid_t pid = 0;
    const bool started = Spawn(argv, -1, pid, fd);
    if (moved >= 0) close(moved);
    if (!started) {
        DebuggerWrite("StartProgram: cannot start: " + Describe(argv) + "\n");
        return false;
    }
    ReapInBackground(pid);
    return true;
}

bool RunProgram(const std::vector<std::string>& argv, std::string& output, int& exitStatus, size_t maxOutput) {
    output.clear();
    exitStatus = -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = 0;
    const bool started = Spawn(argv, fds[1], pid);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    // Read to the end (dropping what exceeds the limit, so the child never blocks on a full
    // pipe), keeping the window's messages moving meanwhile. The end of the process on its way
    // ends the program: a dialog nobody answers must not hold the end.
    char buffer[4096];
    for (;;) {
        if (EndPending()) {
            kill(pid, SIGTERM);
            output.clear();
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 20);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;
            const size_t room = maxOutput > output.size() ? maxOutput - output.size() : 0;
            output.append(buffer, std::min(room, static_cast<size_t>(n)));
            continue;
        }
        while (PumpOneMessage()) {
        }
    }
    close(fds[0]);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return true;  // started; its status is unknown (-1)
    }
    exitStatus = StatusOf(status);
    return true;
}

bool FindProgram(std::string_view name, std::string& path) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    const std::optional<std::string> dirs = GetEnvironment("PATH");
    if (!dirs) return false;
    size_t from = 0;
    while (from <= dirs->size()) {
        size_t to = dirs->find(':', from);
        if (to == std::string::npos) to = dirs->size();
        // An empty entry is the current folder, as the shell reads PATH.
        std::string dir = dirs->substr(from, to - from);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + std::string(name);
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            path = std::move(candidate);
            return true;
        }
        from = to + 1;
    }
    return false;
}

}  // namespace platform
