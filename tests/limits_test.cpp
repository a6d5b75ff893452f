// Designs at and past every limit: texts of 255 and 256 bytes in every place,
// property values of many kilobytes, a net of 100 000 pins, nesting deeper
// than any reader allows. Each either works or is refused with a clear
// message, and never crashes; the sanitizer build runs these too.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_app.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string netlist;
    std::string err;
};

Outcome Convert(const std::string& design, std::vector<std::string> extra = {}) {
    const TempDir dir;
    WriteFile(dir.path() / "design.json", design);
    const fs::path out = dir.path() / "out.net";
    std::vector<std::string> args{(dir.path() / "design.json").string(), "-o", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream o, e;
    const int code = RunCli(args, o, e);
    return {code, ReadFileOr(out, ""), e.str()};
}

std::string Text(size_t n, char c) { return std::string(n, c); }

TEST(Limits, TextsOf255And256BytesEverywhere) {
    for (const size_t n : {size_t(255), size_t(256)}) {
        const std::string t = Text(n, 'a');
        const std::string q = "\"" + t + "\"";
        std::string design = "{\"titleblock\":{";
        for (const char* key : {"title", "date", "document", "revision", "organization", "address1", "address2",
                                "address3", "address4"}) {
            design += std::string(key == std::string("title") ? "" : ",") + "\"" + key + "\":" + q;
        }
        design += "},\"components\":[{\"reference\":" + q + ",\"device\":" + q + ",\"type\":" + q +
                  ",\"properties\":{" + q + ":" + q + ",\"X\":" + q + ",\"Y\":" + q + ",\"Block\":" + q +
                  ",\"Part Number\":" + q + "}}],\"nets\":[{\"name\":" + q + ",\"kind\":" + q +
                  ",\"properties\":{\"Lay\":" + q + ",\"Class\":" + q + ",\"Classclr\":" + q + "," + q + ":" + q +
                  "},\"pins\":[{\"reference\":" + q + ",\"number\":" + q + ",\"name\":" + q + "},{\"reference\":" +
                  q + ",\"name\":" + q + "}]}]}";
        const Outcome r = Convert(design);
        EXPECT_EQ(0, r.exitCode) << n << ": " << r.err;
        // What goes through a buffer is cut to 255 bytes; what is written
        // straight from the design is whole.
        EXPECT_NE(std::string::npos, r.netlist.find("'" + Text(255, 'a') + "' " + Text(255, 'a') + "; "));
        EXPECT_NE(std::string::npos, r.netlist.find("|" + t + "\r\n"));  // address lines, written whole
    }
}

TEST(Limits, LongPropertyValuesAndAHugeNet) {
    const std::string big = Text(64 * 1024, 'v');
    std::string design = "{\"components\":[{\"reference\":\"R1\",\"properties\":{\"Layer\":\"" + big +
                         "\"}}],\"nets\":[{\"name\":\"BIG\",\"properties\":{\"Lay\":\"" + big + "\"},\"pins\":[";
    for (int i = 0; i < 100000; ++i) design += std::string(i ? "," : "") + "{\"reference\":\"R1\",\"number\":\"1\"}";
    design += "]}]}";
    const Outcome r = Convert(design);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.netlist.find("lay:" + Text(255, 'v') + "')"));
    size_t entries = 0;
    for (size_t at = r.netlist.find("'R1' 1; "); at != std::string::npos; at = r.netlist.find("'R1' 1; ", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(100000u, entries);
}

// A design file of many megabytes is read in another way than a small one:
// the same design, spread over 17 MB of blank lines, gives the same netlist.
TEST(Limits, ALargeDesignFileReadsLikeASmallOne) {
    const std::string head = "{\"components\":[{\"reference\":\"R1\",\"device\":\"RES\"}],";
    const std::string tail = "\"nets\":[{\"name\":\"VCC\",\"pins\":[{\"reference\":\"R1\",\"number\":\"1\"}]}]}";
    std::string blank;
    const int nLines = 17 * 1024;
    for (int i = 0; i < nLines; ++i) blank += Text(1023, ' ') + "\n";
    const Outcome small = Convert(head + tail);
    ASSERT_EQ(0, small.exitCode) << small.err;
    const Outcome large = Convert(head + blank + tail);
    ASSERT_EQ(0, large.exitCode) << large.err;
    EXPECT_EQ(small.netlist, large.netlist);
}

TEST(Limits, NestingDeeperThanTheReadersAllow) {
    const std::string deepJson = "{\"nets\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    const std::string deepProperty = "{\"components\":[{\"properties\":{\"a\":" + std::string(3000, '[') +
                                     std::string(3000, ']') + "}}]}";
    const std::string deepSexpr = "(export " + std::string(5000, '(') + std::string(5000, ')') + ")";
    std::string deepXml = "<?xml version=\"1.0\"?><export>";
    for (int i = 0; i < 5000; ++i) deepXml += "<a>";
    for (int i = 0; i < 5000; ++i) deepXml += "</a>";
    deepXml += "</export>";
    for (const std::string& design : {deepJson, deepProperty, deepSexpr, deepXml}) {
        const Outcome r = Convert(design);
        // Refused with a message, or read when nothing in it matters: never a crash.
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.exitCode;
    }
}

}  // namespace
