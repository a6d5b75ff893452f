// Finding and running a program, for the POSIX side of run/system/system_files.h:
// posix_spawn with an argument vector, never a shell.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "run/system/system_files.h"

extern char** environ;

namespace os {
namespace {

bool IsProgramFile(const std::string& path) {
    struct ::stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Takes what the program writes until it closes its end, keeping the first
// kProgramOutputKept bytes.
void Drain(int fd, ProgramRun& run) {
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        const size_t room = kProgramOutputKept - run.output.size();
        const size_t taken = static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room;
        run.output.append(buffer, taken);
        if (taken < static_cast<size_t>(got)) run.outputCut = true;
    }
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = folders.find(':', from);
        std::string folder = folders.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (folder.empty()) folder = ".";  // an empty entry is the current folder
        const std::string candidate = folder + "/" + name;
        if (IsProgramFile(candidate)) return candidate;
        if (colon == std::string::npos) return "";
        from = colon + 1;
    }
}

bool RunProgram(const std::vector<std::string>& arguments, ProgramRun& run, std::string& error,
                void (*watch)(int processId)) {
    run = ProgramRun{};
    if (arguments.empty()) {
        error = "no program to run";
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // The program starts as from a shell: no signal blocked, none ignored.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // A signal that comes while the program starts waits until the watch
    // knows it.
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pid_t child = -1;
    const int failed = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    if (failed == 0 && watch != nullptr) watch(child);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        error = "cannot run " + arguments[0] + ": " + std::strerror(failed);
        return false;
    }
    Drain(pipeEnds[0], run);
    ::close(pipeEnds[0]);
    // Waited for without being reaped, so that the id is the program's
    // until the watch lets it go.
    siginfo_t ended {};
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    if (watch != nullptr) watch(0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "cannot wait for " + arguments[0] + ": " + std::strerror(errno);
            return false;
        }
    }
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    return true;
}

}  // namespace os
