// A run killed while it writes a large netlist over an existing one must
// leave the existing file byte for byte as it was. The run is killed at
// several points of its writing, seen by the size of its temporary file,
// whose name says what it is: SIGKILL may leave that file behind, SIGTERM,
// SIGINT, SIGHUP and the other signals that end a process by default remove
// it and still end the run by their signal. A file-size limit fails the run
// with its reason and leaves nothing behind. A design file that shrinks
// during the run never crashes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

pid_t Spawn(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The temporary netlists beside `output`, by name.
std::vector<fs::path> Temporaries(const fs::path& output) {
    std::vector<fs::path> found;
    const std::string prefix = output.filename().string() + ".incomplete-netlist-";
    for (const auto& e : fs::directory_iterator(output.parent_path())) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    }
    return found;
}

bool Generate(const char* components, const fs::path& design) {
    const pid_t gen = Spawn({TARVEX_GEN_DESIGN, components, "1", design.string()});
    int status = 0;
    return gen > 0 && waitpid(gen, &status, 0) == gen && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string kOldNetlist = "OLD NETLIST, the only good one\r\n|********** The end **********";

// Runs the tool over an old netlist once for each threshold and sends it
// `signal` as soon as its temporary file holds that many bytes; `check` is
// given each killed run's wait status. Answers how many runs were killed
// while writing (a run may finish before its threshold is reached).
template <typename Check>
int KillWhileWriting(const fs::path& design, const fs::path& output, std::initializer_list<uintmax_t> thresholds,
                     int signal, Check&& check) {
    int killedWhileWriting = 0;
    for (const uintmax_t threshold : thresholds) {
        WriteFile(output, kOldNetlist);
        const pid_t pid = Spawn({TARVEX_CLI, "-o", output.string(), design.string()});
        EXPECT_GT(pid, 0);
        if (pid <= 0) return killedWhileWriting;
        int status = 0;
        bool killed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // it finished first
            const std::vector<fs::path> temporaries = Temporaries(output);
            std::error_code ec;
            if (!temporaries.empty() && fs::file_size(temporaries[0], ec) >= threshold && !ec) {
                kill(pid, signal);
                waitpid(pid, &status, 0);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!killed) continue;
        ++killedWhileWriting;
        check(status, threshold);
        // What a killed run leaves is named for what it is, and can go.
        for (const fs::path& t : Temporaries(output)) fs::remove(t);
    }
    return killedWhileWriting;
}

TEST(Kill, ExistingNetlistSurvivesAKilledRun) {
    const TempDir dir;
    const fs::path design = dir.path() / "large.json";
    const fs::path output = dir.path() / "out.net";
    ASSERT_TRUE(Generate("160000", design));
    const int killed = KillWhileWriting(
        design, output, {uintmax_t(0), uintmax_t(64) << 10, uintmax_t(2) << 20, uintmax_t(8) << 20, uintmax_t(16) << 20},
        SIGKILL, [&](int status, uintmax_t threshold) {
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(kOldNetlist, ReadFileOr(output, "(gone)")) << "killed at " << threshold << " bytes";
        });
    EXPECT_GE(killed, 3);
}

class KillBySignal : public testing::TestWithParam<int> {};

TEST_P(KillBySignal, RemovesTheTemporaryAndEndsByTheSignal) {
    const int signal = GetParam();
    const TempDir dir;
    const fs::path design = dir.path() / "large.json";
    const fs::path output = dir.path() / "out.net";
    ASSERT_TRUE(Generate("160000", design));
    const int killed = KillWhileWriting(
        design, output, {uintmax_t(0), uintmax_t(1) << 20, uintmax_t(8) << 20}, signal,
        [&](int status, uintmax_t threshold) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            EXPECT_EQ(kOldNetlist, ReadFileOr(output, "(gone)")) << "killed at " << threshold << " bytes";
            EXPECT_EQ(0u, Temporaries(output).size()) << "killed at " << threshold << " bytes";
        });
    EXPECT_GE(killed, 2);
}

// SIGPIPE is what a closed pipe on the session log sends; SIGUSR1 and a
// real-time signal stand for the others whose standard action ends the
// process.
INSTANTIATE_TEST_SUITE_P(Signals, KillBySignal,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGRTMIN + 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == SIGRTMIN + 1 ? std::string("RTMIN_PLUS_1")
                                                               : std::string(sigabbrev_np(info.param));
                         });

// As `ulimit -f 1` leaves a shell: a file may grow to 1 KiB, and the write
// past that raises SIGXFSZ, whose default ends the process.
TEST(FileSizeLimit, FailsTheRunWithItsReasonAndLeavesNothing) {
    const TempDir dir;
    const fs::path design = dir.path() / "design.json";
    const fs::path output = dir.path() / "board.tnl";
    const fs::path err = dir.path() / "stderr";
    ASSERT_TRUE(Generate("200", design));
    WriteFile(output, kOldNetlist);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        ::execl(TARVEX_CLI, TARVEX_CLI, "-o", output.c_str(), design.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(2, WEXITSTATUS(status));
    EXPECT_EQ("Initializing\nDone\n" + output.string() + ": cannot write the netlist file: File too large\n",
              ReadFileOr(err, "(none)"));
    EXPECT_EQ(kOldNetlist, ReadFileOr(output, "(gone)"));
    EXPECT_EQ(0u, Temporaries(output).size());
}

// The design file cut short at several moments of the run: each run ends
// by itself, writes a whole netlist or nothing, and leaves no temporary.
TEST(DesignChanges, AShrinkingDesignNeverCrashesTheRun) {
    const TempDir dir;
    const fs::path original = dir.path() / "original.json";
    const fs::path design = dir.path() / "design.json";
    const fs::path output = dir.path() / "out.net";
    ASSERT_TRUE(Generate("40000", original));  // about 16 MB
    for (const int delayMicroseconds : {0, 2000, 5000, 10000, 20000, 50000}) {
        fs::remove(output);
        fs::copy_file(original, design, fs::copy_options::overwrite_existing);
        const pid_t pid = Spawn({TARVEX_CLI, "-o", output.string(), design.string()});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
        ASSERT_EQ(0, truncate(design.c_str(), 100));
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "cut after " << delayMicroseconds << " us: signal " << WTERMSIG(status);
        const int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 0 || code == 2) << code;
        if (code == 0) {
            EXPECT_TRUE(ReadFileOr(output, "").ends_with("|********** The end **********"));
        } else {
            EXPECT_FALSE(fs::exists(output));
        }
        EXPECT_EQ(0u, Temporaries(output).size());
    }
}

}  // namespace
