// Golden cases: each folder under tests/golden holds a design, the switches
// (as tarvexnet-cli takes them), and the exact netlist and session log bytes
// the run must write. All cases run through the real library, one process.
//
// TARVEX_UPDATE_GOLDEN=1 rewrites the expected files from what the run writes;
// review the diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli_app.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, WritesExpectedBytes) {
    const fs::path dir = fs::path(TARVEX_GOLDEN_DIR) / GetParam();
    const TempDir tmp;
    const fs::path net = tmp.path() / "out.net";
    const fs::path log = tmp.path() / "session.log";

    // "@NAME" in args names a file of the case's own folder.
    std::vector<std::string> args = Words(ReadFileOr(dir / "args", ""));
    for (std::string& word : args) {
        if (word.size() > 1 && word[0] == '@') word = (dir / word.substr(1)).string();
    }
    args.insert(args.end(), {(dir / "design.json").string(), "-o", net.string(), "--log", log.string()});
    std::ostringstream out;
    std::ostringstream err;
    RunCli(args, out, err);

    const std::string gotNet = ReadFileOr(net, "(no netlist written)");
    // The notices after the log's end line name the case's files as they were
    // given: the expected log names them without their folder, wherever the
    // clone is.
    std::string gotLog = ReadFileOr(log, "(no log written)");
    const std::string folder = (dir / "").string();
    for (size_t at = gotLog.find(folder); at != std::string::npos; at = gotLog.find(folder, at)) {
        gotLog.erase(at, folder.size());
    }
    if (std::getenv("TARVEX_UPDATE_GOLDEN") != nullptr) {
        WriteFile(dir / "expected.net", gotNet);
        WriteFile(dir / "expected.log", gotLog);
        if (err.str().empty()) {
            fs::remove(dir / "expected.err");
        } else {
            WriteFile(dir / "expected.err", err.str());
        }
        return;
    }
    EXPECT_EQ(ReadFileOr(dir / "expected.net", "(missing)"), gotNet);
    EXPECT_EQ(ReadFileOr(dir / "expected.log", "(missing)"), gotLog);
    EXPECT_EQ(ReadFileOr(dir / "expected.err", ""), err.str());
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(CaseNames(TARVEX_GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// One KiCad design, written in KiCad's two forms, makes one netlist.
TEST(GoldenKicad, BothFormsOfOneDesignGiveOneNetlist) {
    const fs::path golden = TARVEX_GOLDEN_DIR;
    const std::string fromSexpr = ReadFileOr(golden / "kicad-sexpr" / "expected.net", "(missing)");
    EXPECT_EQ(fromSexpr, ReadFileOr(golden / "kicad-xml" / "expected.net", "(missing)"));
    EXPECT_NE(std::string::npos, fromSexpr.find(".cmp ("));
}

// KiCad 10's two forms of one design with variants, base and variant alike.
TEST(GoldenKicad, BothFormsOfOneVariantGiveOneNetlist) {
    const fs::path golden = TARVEX_GOLDEN_DIR;
    for (const char* sexpr : {"kicad10-variants", "kicad10-variant-1"}) {
        const std::string fromSexpr = ReadFileOr(golden / sexpr / "expected.net", "(missing)");
        EXPECT_EQ(fromSexpr, ReadFileOr(golden / (std::string(sexpr) + "-xml") / "expected.net", "(missing)")) << sexpr;
        EXPECT_NE(std::string::npos, fromSexpr.find(".cmp (")) << sexpr;
    }
}

}  // namespace
