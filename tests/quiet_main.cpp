// The main of the test programs that make whole runs: the library copies the
// session log to standard error, and the tests compare the log file instead,
// so standard error is silenced to keep the test output readable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
    return RUN_ALL_TESTS();
}
