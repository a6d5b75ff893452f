// Runs a built program as a person or a script does, with its standard
// output and standard error caught in files.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "test_files.h"

extern char** environ;

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args`, standard input from `input` (/dev/null when
// none is given), its output caught in files of `scratch`; in `folder` when
// one is given. `inChild`, when given, runs in the new process just before
// the program starts (a limit, another user) and answers whether it may.
inline ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& scratch, const std::filesystem::path& folder = {},
                             const std::filesystem::path& input = {}, bool (*inChild)(const void*) = nullptr,
                             const void* childArgument = nullptr) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string outPath = (scratch / "stdout").string();
    const std::string errPath = (scratch / "stderr").string();
    const std::string inputPath = input.empty() ? std::string("/dev/null") : input.string();
    ToolResult r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(inputPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) _exit(126);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) _exit(126);
        if (inChild != nullptr && !inChild(childArgument)) _exit(126);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFileOr(outPath, "");
    r.err = ReadFileOr(errPath, "");
    return r;
}
