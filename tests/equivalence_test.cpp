// The program's sections against their literal, step-by-step versions, on
// seeded random designs built to hit the rules' traps. A failure names its
// seed; TARVEX_SEED=N replays just that design.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "literal_sections.h"
#include "run/library/command_line.h"
#include "generate/generate_netlist.h"
#include "run/formatter/netlist_output.h"
#include "run/formatter/run_options.h"
#include "run/formatter/run_status.h"
#include "run/library/zorvik.h"
#include "sections/sections.h"
#include <algorithm>
#include "test_files.h"

namespace {

// Wraps text in double quotes, putting a backslash before each quote or backslash; every other
// byte passes as it is. For example, a"b becomes "a\"b".
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Returns an element chosen uniformly, with an index drawn from 0 to size minus 1.
template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

// Builds a JSON design of 0 to 70 components. The references include an empty one, upper- and
// lower-case twins, nine- and ten-letter ones and a 300-letter one. One in three also gets its
// index appended, so R1 can become R15 and repeat another reference.
std::string RandomBlockDesign(std::mt19937& rng) {
    static const std::vector<std::string> refs = {
        "R1", "R2", "R3", "U1", "u1", "C1", "C12", "", "ABCDEFGHI", "ABCDEFGHIJ",
        "LONGREF_0123", "long_ref_0123", "R10", "R100", "Q7", "J1", std::string(300, 'Z')};
    static const std::vector<std::string> blocks = {"PSU", "psu", "CPU", "FILTER", "A_LONG_BLOCK_NAME", "IO"};
    const int n = std::uniform_int_distribution<int>(0, 70)(rng);
    // Some designs crowd one block with long references so its record wraps.
    const bool crowded = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    std::ostringstream json;
    json << "{\"components\":[";
    for (int i = 0; i < n; ++i) {
        if (i) json << ",";
        std::string ref = Pick(rng, refs);
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) ref += std::to_string(i);
        json << "{\"reference\":" << Json(ref) << ",\"properties\":{";
        // A crowded design draws kinds 0 to 9, so kinds 6 to 9 (four in ten) take the default case
        // with block FILTER. Otherwise kinds are 0 to 5 and only kind 5 takes the default.
        const int kind = std::uniform_int_distribution<int>(0, crowded ? 9 : 5)(rng);
        const std::string block = crowded && kind > 5 ? "FILTER" : Pick(rng, blocks);
        // The cases cover an absent block, an empty one, the lower-case key alone, an empty
        // upper-case key beside a lower-case one, and two keys that disagree.
        switch (kind) {
            case 0: break;                                                  // no block
            case 1: json << "\"Block\":\"\""; break;                        // empty block
            case 2: json << "\"block\":" << Json(block); break;             // lower-case only
            case 3: json << "\"Block\":\"\",\"block\":" << Json(block); break;
            case 4: json << "\"Block\":" << Json(block) << ",\"block\":\"OTHER\""; break;
            default: json << "\"Block\":" << Json(block); break;
        }
        json << "}}";
    }
    json << "]}";
    return json.str();
}

// What one run of a section leaves behind, compared field by field between the fast and literal
// versions.
struct Output {
    std::string netlist;
    std::string log;
    RunStatus status = RunStatus::Clean;
};

// Each call gets its own temporary directory, so the two runs of a seed share no files. The run
// status is cleared before init. A failed init returns the same marker with a Clean status, so two
// failed runs compare equal.
Output RunSection(const std::string& design, const std::function<void()>& section) {
    const TempDir dir;
    WriteFile(dir.path() / "design.json", design);
    const std::string out = (dir.path() / "out.net").string();
    const std::string log = (dir.path() / "session.log").string();
    const std::string cmd = JoinCommandLine({(dir.path() / "design.json").string(), "--log", log});
    Output result;
    ClearRunStatus();
    if (InitNetDLL(cmd.c_str(), out.c_str(), nullptr, nullptr) != 0) return {"(init failed)", "", RunStatus::Clean};
    // A walk left half-way, as the component list would not leave it, shows
    // the section rewinds first.
    LoadInstance();
    section();
    // Writes a marker into the netlist when LoadInstance still yields true after the section, so
    // the two versions must agree on where they leave the walk.
    WriteString(NetlistStream, LoadInstance() ? "(walk not rewound)" : "");
    NetDLLCleanup();
    // "(missing)" stands for an absent file, so a file written by one version and not the other
    // still shows as a mismatch.
    result.netlist = ReadFileOr(out, "(missing)");
    result.log = ReadFileOr(log, "(missing)");
    result.status = RunStatusSoFar;
    return result;
}

// Builds 0 to 30 nets. Names repeat (SAME twice) or are empty, and 30% get their index appended.
// Class keys come as "Class" (70%), as "class", or as an empty "Class" with a lower-case one. A
// Classclr of "0.<index>" comes in either case.
std::string RandomNetDesign(std::mt19937& rng) {
    static const std::vector<std::string> names = {"GND", "DATA2", "DATA10", "", "SAME", "SAME", "VCC", "pwr"};
    static const std::vector<std::string> classes = {"PWR", "pwr", "SIG", "HS_DIFF"};
    static const std::vector<std::string> options = {"Lay", "Clearance", "Minlen", "Maxlen", "Vianum",
                                                     "Trackwidth", "Impedance", "imptol", "Class", "Plane"};
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    const int n = std::uniform_int_distribution<int>(0, 30)(rng);
    std::ostringstream json;
    json << "{\"nets\":[";
    for (int i = 0; i < n; ++i) {
        if (i) json << ",";
        json << "{\"name\":" << Json(Pick(rng, names) + (chance(30) ? std::to_string(i) : ""))
             << ",\"properties\":{";
        std::vector<std::string> props;
        if (chance(60)) {
            const std::string cls = Pick(rng, classes);
            props.push_back(chance(70) ? "\"Class\":" + Json(cls)
                                       : (chance(50) ? "\"class\":" + Json(cls)
                                                     : "\"Class\":\"\",\"class\":" + Json(cls)));
        }
        if (chance(30)) {
            const std::string clr = "0." + std::to_string(i);
            props.push_back((chance(70) ? "\"Classclr\":" : "\"classclr\":") + Json(clr));
        }
        if (chance(60)) {
            std::vector<std::string> used;
            // Takes one to four option draws and skips "Class" and any name already used, so no
            // key appears twice in one net. The values are runs of '7' from 1 to 40 long.
            for (int k = std::uniform_int_distribution<int>(1, 4)(rng); k > 0; --k) {
                const std::string& name = Pick(rng, options);
                if (name == "Class" || std::find(used.begin(), used.end(), name) != used.end()) continue;
                used.push_back(name);
                const int length = std::uniform_int_distribution<int>(1, 40)(rng);
                props.push_back(Json(name) + ":" + Json(std::string(static_cast<size_t>(length), '7')));
            }
        }
        for (size_t k = 0; k < props.size(); ++k) json << (k ? "," : "") << props[k];
        json << "},\"pins\":[";
        // Writes pins k down to 1, with a comma after each but the last, all on reference
        // R<index>.
        for (int k = std::uniform_int_distribution<int>(0, 3)(rng); k > 0; --k) {
            json << "{\"reference\":\"R" << i << "\",\"number\":\"" << k << "\"}" << (k > 1 ? "," : "");
        }
        json << "]}";
    }
    json << "]}";
    return json.str();
}

// The net section as the run writes it, with the given class clearance writer.
void WriteNetSection(ClassClearanceWriter writer) {
    // The class carriers are cleared at both ends, so what one run's net section records cannot
    // reach the next run.
    ForgetClassCarriers();
    BeginNetlist();
    for (int32_t k = 0; k < GetNetCount(); ++k) {
        // Both the index variable and MakeNetCurrent are set before any writer runs for net k.
        nCurrentNetIndex = k;
        MakeNetCurrent(k);
        WriteNetName();
        WriteNetOptionsWith(writer);
        WriteString(NetlistStream, " : ");
        WriteNetPinList();
        EndNetLine();
    }
    ForgetClassCarriers();
}

TEST(Equivalence, ClassClearancesMatchTheLiteralSearch) {
#ifdef TARVEX_PAD_SPACES_CHANGES_TEXT
    GTEST_SKIP() << "the class clearance search relies on PadSpaces leaving a text as it is";
#endif
    // Seeds 1 to 400 by default. TARVEX_SEED narrows the range to that one seed, and a value atoi
    // cannot read gives seed 0.
    int first = 1;
    int last = 400;
    if (const char* seed = std::getenv("TARVEX_SEED")) first = last = std::atoi(seed);
    int conflicts = 0;
    int reached = 0;
    for (int seed = first; seed <= last; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        // Options are reset for every seed. High speed is on for even seeds, and sorting by net
        // name is off for multiples of 3.
        RunOptions = RunOptionSet{};
        RunOptions.bTitleblockHeader = false;
        RunOptions.bHighspeed = seed % 2 == 0;
        RunOptions.bSortByNetName = seed % 3 != 0;
        const std::string design = RandomNetDesign(rng);
        // The same design is run once with each writer, and only the writer differs between the
        // two runs.
        const Output fast = RunSection(design, [] { WriteNetSection(WriteClassClearances); });
        const Output literal = RunSection(design, [] { WriteNetSection(LiteralWriteClassClearances); });
        ASSERT_EQ(literal.netlist, fast.netlist) << "seed " << seed << "\n" << design;
        ASSERT_EQ(literal.log, fast.log) << "seed " << seed << "\n" << design;
        ASSERT_EQ(literal.status, fast.status) << "seed " << seed;
        // Counts the seeds whose log reports a second Classclr and those whose netlist carries a
        // classclr, to show the designs reach both paths.
        conflicts += fast.log.find("The second Classclr") != std::string::npos;
        reached += fast.netlist.find("classclr:") != std::string::npos;
    }
    // The thresholds apply only over the full range, since a single replayed seed cannot reach
    // them.
    if (first != last) {
        EXPECT_GT(conflicts, 50);
        EXPECT_GT(reached, 150);
    }
}

TEST(Equivalence, BlockDefinitionsMatchTheLiteralPasses) {
    RunOptions = RunOptionSet{};
    int first = 1;
    int last = 400;
    if (const char* seed = std::getenv("TARVEX_SEED")) first = last = std::atoi(seed);
    int wrapped = 0;
    int warned = 0;
    for (int seed = first; seed <= last; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        const std::string design = RandomBlockDesign(rng);
        const Output fast = RunSection(design, WriteBlockDefinitions);
        const Output literal = RunSection(design, LiteralWriteBlockDefinitions);
        ASSERT_EQ(literal.netlist, fast.netlist) << "seed " << seed << "\n" << design;
        ASSERT_EQ(literal.log, fast.log) << "seed " << seed << "\n" << design;
        ASSERT_EQ(literal.status, fast.status) << "seed " << seed;
        // Counts the netlists holding a space, backslash and CR LF, the sign of a wrapped record.
        wrapped += fast.netlist.find(" \\\r\n") != std::string::npos;
        // Any non-empty log counts as a warning reached.
        warned += !fast.log.empty();
    }
    // The designs must reach the traps they are built for.
    if (first != last) {
        EXPECT_GT(wrapped, 20);
        EXPECT_GT(warned, 100);
    }
}

}  // namespace
