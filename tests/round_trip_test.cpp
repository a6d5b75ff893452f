// Every netlist the suite writes reads back to its design: the golden cases,
// the KiCad samples (with KiCad's net numbers and with --kicad-net-names) and
// generated designs under several switches. The netlist is read by the reader
// of `compare/` and set against the design as the library hands it out
// (design_view.h), which checks the writers without the golden files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/cli_app.h"
#include "compare/netlist_reader.h"
#include "design_view.h"
#include "run/library/command_line.h"
#include "test_files.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// Writes the netlist of `design` with `switches` through the tool's own
// path, reads it back and compares it with the design.
void ExpectRoundTrip(const fs::path& design, const std::vector<std::string>& switches) {
    SCOPED_TRACE(design.string() + " " + testing::PrintToString(switches));
    const TempDir tmp;
    const fs::path net = tmp.path() / "out.net";
    std::vector<std::string> args = switches;
    args.insert(args.end(), {design.string(), "-o", net.string(), "--log", (tmp.path() / "log").string()});
    std::ostringstream out, err;
    ASSERT_LE(RunCli(args, out, err), 1) << err.str();

    compare::Netlist netlist;
    std::string error;
    ASSERT_TRUE(compare::ReadNetlistFile(net.string(), netlist, error)) << error;

    std::vector<std::string> library{design.string()};
    if (std::find(switches.begin(), switches.end(), "--kicad-net-names") != switches.end()) {
        library.push_back("--kicad-net-names");
    }
    // The project names variants too (the ones a netlist leaves unnamed).
    for (const char* option : {"--variant", "--rules"}) {
        if (const auto v = std::find(switches.begin(), switches.end(), option); v != switches.end() && v + 1 != switches.end()) {
            library.insert(library.end(), {option, *(v + 1)});
        }
    }
    const bool sorted = std::find(switches.begin(), switches.end(), "--no-sort") == switches.end();
    DesignView view;
    ASSERT_TRUE(ViewDesign(JoinCommandLine(library), (tmp.path() / "view.net").string(), sorted, view));
    EXPECT_EQ("", FirstDifference(view, netlist));
    // A design without a single quote in it reads with certainty.
    if (ReadFileOr(design, "'").find('\'') == std::string::npos) {
        EXPECT_EQ(std::vector<std::string>{}, netlist.ambiguities);
    }
}

TEST(RoundTrip, GoldenCases) {
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(TARVEX_GOLDEN_DIR)) {
        if (!fs::is_regular_file(entry.path() / "design.json")) continue;
        // A case whose run stops writes no netlist to read back.
        if (ReadFileOr(entry.path() / "expected.net", "") == "(no netlist written)") continue;
        std::vector<std::string> args = Words(ReadFileOr(entry.path() / "args", ""));
        // "@NAME" in args names a file of the case's own folder.
        for (std::string& word : args) {
            if (word.size() > 1 && word[0] == '@') word = (entry.path() / word.substr(1)).string();
        }
        ExpectRoundTrip(entry.path() / "design.json", args);
        ++cases;
    }
    EXPECT_GT(cases, 20);
}

TEST(RoundTrip, KicadSamples) {
    const fs::path dir = TARVEX_KICAD_SAMPLES;
    ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder at " << dir;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".net" && entry.path().extension() != ".xml") continue;
        ExpectRoundTrip(entry.path(), {});
        ExpectRoundTrip(entry.path(), {"--kicad-net-names", "--no-sort"});
    }
}

TEST(RoundTrip, Examples) {
    for (const char* name : {"demo.json", "demo-changed.json"}) {
        ExpectRoundTrip(fs::path(TARVEX_EXAMPLES_DIR) / name, {});
        ExpectRoundTrip(fs::path(TARVEX_EXAMPLES_DIR) / name, {"--no-sort", "--no-header", "--no-highspeed"});
    }
}

TEST(RoundTrip, GeneratedDesigns) {
    const TempDir tmp;
    const std::vector<std::vector<std::string>> switchSets = {
        {}, {"--no-sort"}, {"--no-net-properties", "--no-header"}, {"--no-part-properties", "--no-highspeed"}};
    for (const char* seed : {"1", "2"}) {
        const fs::path design = tmp.path() / (std::string("design-") + seed + ".json");
        const ToolResult generated = RunProgram(TARVEX_GEN_DESIGN, {"3000", seed, design.string()}, tmp.path());
        ASSERT_EQ(0, generated.exitCode) << generated.err;
        for (const auto& switches : switchSets) ExpectRoundTrip(design, switches);
    }
}

}  // namespace
