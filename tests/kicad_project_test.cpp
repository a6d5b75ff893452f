// A KiCad project or schematic given as the design: the tool runs kicad-cli
// itself. These tests name small shell scripts with --kicad-cli, so they
// test the tool's side only: the argument vector it passes, the private
// temporary folder, what it does when the program fails, cannot be found or
// is ended by a signal. tests/kicad_cli_test.sh runs the real kicad-cli.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "test_files.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kOldNetlist = "OLD NETLIST, the only good one\r\n|********** The end **********";

// A project named amp.v2 in a folder with a blank: KiCad 9's video demo as
// its own kicad-cli exports it, with its project file.
struct Project {
    TempDir dir;
    fs::path folder = dir.path() / "my boards";
    fs::path schematic = folder / "amp.v2.kicad_sch";
    fs::path project = folder / "amp.v2.kicad_pro";
    fs::path exported = dir.path() / "exported.xml";
    fs::path tmp = dir.path() / "tmp";  // TMPDIR of the runs
    fs::path out = folder / "amp.v2.tnl";
    fs::path log = folder / "run.log";
    Project() {
        fs::create_directories(folder);
        fs::create_directories(tmp);
        const fs::path data = TARVEX_KICAD_DATA;
        fs::copy_file(data / "kicad-demos9__video.xml", exported);
        fs::copy_file(data / "kicad-demos9__video.kicad_pro", project);
        WriteFile(schematic, "(kicad_sch (version 20250114) (generator \"eeschema\") (generator_version \"9.0\"))\n");
        WriteFile(out, kOldNetlist);
    }
    // A program for --kicad-cli: a shell script of `body`.
    fs::path program(const std::string& body) const {
        const fs::path path = dir.path() / "fake kicad-cli";
        WriteFile(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // What is left in TMPDIR.
    size_t leftInTmp() const { return static_cast<size_t>(std::distance(fs::directory_iterator(tmp), {})); }
};

// The tool with TMPDIR set; PATH too, when `path` is given.
ToolResult RunTool(const Project& p, std::vector<std::string> args, const char* path = nullptr) {
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("TMPDIR", p.tmp.c_str(), 1);
    if (path != nullptr) setenv("PATH", path, 1);
    const TempDir scratch;
    ToolResult r = RunProgram(TARVEX_CLI, args, scratch.path(), p.dir.path());
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("TMPDIR");
    return r;
}

// The script records its arguments a line each, and what its output file's
// folder is, then writes the exported netlist there.
TEST(KicadProject, RunsKicadCliWithTheArgumentsAndReadsItsNetlist) {
    const Project p;
    const fs::path args = p.dir.path() / "args";
    const fs::path mode = p.dir.path() / "mode";
    const std::string script = "printf '%s\\n' \"$@\" > '" + args.string() + "'\n" +
                               "stat -c %a \"$(dirname \"$7\")\" > '" + mode.string() + "'\n" +
                               "echo 'Loading schematic'; echo 'a warning' >&2\n"
                               "cp '" + p.exported.string() + "' \"$7\"\n";
    const fs::path program = p.program(script);
    // The netlist the tool makes from the explicit export with the project's rules.
    const fs::path expected = p.dir.path() / "expected.tnl";
    ASSERT_EQ(0, RunTool(p, {"-o", expected.string(), "--rules", p.project.string(), p.exported.string()}).exitCode);

    for (const fs::path& design : {p.schematic, p.project}) {
        WriteFile(p.out, kOldNetlist);
        const ToolResult r = RunTool(p, {"-o", p.out.string(), "--kicad-cli", program.string(), design.string()});
        ASSERT_EQ(0, r.exitCode) << design << ": " << r.err;
        EXPECT_EQ(ReadFileOr(expected, "(none)"), ReadFileOr(p.out, "(none)")) << design;
        const std::string words = ReadFileOr(args, "");
        const std::string folder = words.substr(words.find("-o\n") + 3, words.find("/netlist.xml\n") - words.find("-o\n") - 3);
        EXPECT_EQ("sch\nexport\nnetlist\n--format\nkicadxml\n-o\n" + folder + "/netlist.xml\n" + p.schematic.string() + "\n",
                  words);
        EXPECT_EQ(p.tmp, fs::path(folder).parent_path());
        EXPECT_EQ("700\n", ReadFileOr(mode, ""));
        EXPECT_EQ(0u, p.leftInTmp()) << design;
    }
    // --variant goes on to kicad-cli; the video demo has no variants, so the
    // tool then refuses the name.
    const ToolResult r = RunTool(p, {"-o", p.out.string(), "--kicad-cli", program.string(), "--variant", "H0", p.schematic.string()});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, ReadFileOr(args, "").find("\n--variant\nH0\n" + p.schematic.string() + "\n"));
    EXPECT_EQ(0u, p.leftInTmp());
}

// A program that fails: its exit status (or signal) and what it printed go
// to standard error and the log; the old netlist stays; nothing is left.
TEST(KicadProject, AFailingKicadCliIsReportedWithItsOutput) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> lines;  // in standard error and the log, in order
    };
    const std::vector<Case> cases = {
        {"ExitStatus",
         "echo 'Loading schematic...'\necho 'Failed to load schematic' >&2\nexit 3\n",
         {"sch export netlist failed with exit status 3; no netlist is written", "kicad-cli: Loading schematic...",
          "kicad-cli: Failed to load schematic"}},
        {"Silent", "exit 1\n", {"failed with exit status 1", "kicad-cli printed nothing"}},
        {"NoNetlist", "echo done\n", {"exited with status 0 but wrote no netlist", "kicad-cli: done"}},
        {"Signal", "echo 'half way'\nkill -9 $$\n", {"was ended by signal 9", "kicad-cli: half way"}},
    };
    for (const Case& c : cases) {
        const Project p;
        const fs::path program = p.program(c.script);
        const ToolResult r =
            RunTool(p, {"-o", p.out.string(), "--log", p.log.string(), "--kicad-cli", program.string(), p.schematic.string()});
        EXPECT_EQ(2, r.exitCode) << c.name;
        const std::string log = ReadFileOr(p.log, "");
        EXPECT_EQ(0u, log.find(p.schematic.string() + ": " + program.string())) << c.name << ": " << log;
        size_t inErr = 0, inLog = 0;
        for (const std::string& line : c.lines) {
            inErr = r.err.find(line, inErr);
            inLog = log.find(line, inLog);
            EXPECT_NE(std::string::npos, inErr) << c.name << ": " << line << " in " << r.err;
            EXPECT_NE(std::string::npos, inLog) << c.name << ": " << line << " in " << log;
        }
        EXPECT_EQ(kOldNetlist, ReadFileOr(p.out, "")) << c.name;
        EXPECT_EQ(0u, p.leftInTmp()) << c.name;
    }
}

// No kicad-cli: the schematic and the project are refused as what they are,
// with the package to install; a --kicad-cli that is not there is named.
TEST(KicadProject, WithoutKicadCliTheDesignIsRefused) {
    const Project p;
    const TempDir emptyPath;
    const std::string install = "or install kicad-cli (in the package kicad) or name it with --kicad-cli FILE";
    for (const fs::path& design : {p.schematic, p.project}) {
        const ToolResult r = RunTool(p, {"-o", p.out.string(), design.string()}, emptyPath.path().c_str());
        EXPECT_EQ(2, r.exitCode);
        EXPECT_EQ(0u, r.err.find(design.string() + ": a KiCad ")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(install)) << r.err;
    }
    ToolResult r = RunTool(p, {"-o", p.out.string(), "--kicad-cli", "kicad-cli-10", p.project.string()}, emptyPath.path().c_str());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(p.project.string() + ": --kicad-cli kicad-cli-10: no such program on PATH\n", r.err);
    const fs::path gone = p.dir.path() / "no kicad-cli";
    r = RunTool(p, {"-o", p.out.string(), "--kicad-cli", gone.string(), p.schematic.string()});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(p.schematic.string() + ": cannot run " + gone.string() + ": No such file or directory\n", r.err);
    // A project file whose root schematic is missing.
    fs::remove(p.schematic);
    r = RunTool(p, {"-o", p.out.string(), "--kicad-cli", p.program("exit 0\n").string(), p.project.string()});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ(p.project.string() + ": no root schematic " + p.schematic.string() + " beside the project file\n", r.err);
    EXPECT_EQ(kOldNetlist, ReadFileOr(p.out, ""));
    EXPECT_EQ(0u, p.leftInTmp());
}

// A signal while kicad-cli runs ends kicad-cli, removes the private folder
// and its file, and ends the tool by that signal; the old netlist stays.
TEST(KicadProject, ASignalWhileKicadCliRunsLeavesNothing) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const Project p;
        const fs::path child = p.dir.path() / "child";
        const fs::path program = p.program("echo partial > \"$7\"\necho $$ > '" + child.string() + "'\nexec sleep 60\n");
        setenv("TMPDIR", p.tmp.c_str(), 1);
        std::vector<std::string> words{TARVEX_CLI, "-o", p.out.string(), "--kicad-cli", program.string(), p.schematic.string()};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&actions);
        unsetenv("TMPDIR");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadFileOr(child, "").empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const pid_t sleeper = static_cast<pid_t>(std::stol("0" + ReadFileOr(child, "")));
        ASSERT_GT(sleeper, 0);
        ASSERT_EQ(1u, p.leftInTmp());
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(0u, p.leftInTmp()) << signal;
        EXPECT_EQ(kOldNetlist, ReadFileOr(p.out, ""));
        // kicad-cli is ended and reaped with the tool.
        EXPECT_TRUE(kill(sleeper, 0) != 0 && errno == ESRCH) << "kicad-cli still runs after signal " << signal;
    }
}

}  // namespace
