// Every real KiCad netlist in the samples folder must convert: exit 0, one
// .cmp record per component, one net record per net, and every pin of every
// net in its record. The counts come from the file itself, by a plain scan
// independent of the reader. The folder is a build setting; without it the
// test is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/cli_app.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct Counts {
    size_t components = 0;
    size_t nets = 0;
    size_t pins = 0;
};

Counts FromKicadFile(const std::string& text) {
    const bool xml = text.find("<export") != std::string::npos && text.find("(export") == std::string::npos;
    if (xml) return {Count(text, "<comp "), Count(text, "<net "), Count(text, "<node ")};
    return {Count(text, "(comp "), Count(text, "(net "), Count(text, "(node ")};
}

// Counts in a netlist written without option strings.
Counts FromNetlist(const std::string& netlist) {
    Counts c;
    std::istringstream in(netlist);
    bool inNets = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(".cmp (", 0) == 0) ++c.components;
        if (line == "|********** Netlist **********") {
            inNets = true;
            continue;
        }
        if (!inNets || line.empty() || line[0] == '|') continue;
        if (line.rfind("      ", 0) != 0) ++c.nets;  // not a continuation line
        c.pins += Count(line, "; ");
    }
    return c;
}

TEST(KicadSamples, EveryFileConverts) {
    const fs::path dir = TARVEX_KICAD_SAMPLES;
    ASSERT_TRUE(fs::is_directory(dir)) << "no samples folder at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".net" && entry.path().extension() != ".xml") continue;
        ++files;
        const TempDir tmp;
        const fs::path out = tmp.path() / "out.net";
        std::ostringstream o, e;
        EXPECT_EQ(0, RunCli({entry.path().string(), "-o", out.string(), "--no-net-properties"}, o, e)) << name;
        const Counts expected = FromKicadFile(ReadFileOr(entry.path(), ""));
        const Counts got = FromNetlist(ReadFileOr(out, ""));
        EXPECT_GT(expected.components, 0u) << name;
        EXPECT_EQ(expected.components, got.components) << name;
        EXPECT_EQ(expected.nets, got.nets) << name;
        EXPECT_EQ(expected.pins, got.pins) << name;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
