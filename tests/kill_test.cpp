// A run killed with SIGKILL while it writes a large netlist over an existing
// one must leave the existing file byte for byte as it was. The run is killed
// at several points of its writing, seen by the size of its temporary file,
// whose name says what it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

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

TEST(Kill, ExistingNetlistSurvivesAKilledRun) {
    const TempDir dir;
    const fs::path design = dir.path() / "large.json";
    const fs::path output = dir.path() / "out.net";
    const pid_t gen = Spawn({TARVEX_GEN_DESIGN, "160000", "1", design.string()});
    int status = 0;
    ASSERT_EQ(gen, waitpid(gen, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string old = "OLD NETLIST, the only good one\r\n|********** The end **********";
    int killedWhileWriting = 0;
    for (const uintmax_t threshold : {uintmax_t(0), uintmax_t(64) << 10, uintmax_t(2) << 20, uintmax_t(8) << 20,
                                      uintmax_t(16) << 20}) {
        WriteFile(output, old);
        const pid_t pid = Spawn({TARVEX_CLI, "-o", output.string(), design.string()});
        ASSERT_GT(pid, 0);
        bool killed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // it finished first
            const std::vector<fs::path> temporaries = Temporaries(output);
            std::error_code ec;
            if (!temporaries.empty() && fs::file_size(temporaries[0], ec) >= threshold && !ec) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!killed) continue;
        ++killedWhileWriting;
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(old, ReadFileOr(output, "(gone)")) << "killed at " << threshold << " bytes";
        // What a killed run leaves is named for what it is, and can go.
        for (const fs::path& t : Temporaries(output)) fs::remove(t);
    }
    EXPECT_GE(killedWhileWriting, 3);
}

}  // namespace
