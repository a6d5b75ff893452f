// A KiCad board as the layout tool must get it, through the real
// tarvexnet-cli: part numbers taken from the fields KiCad designs keep them
// in, with one notice when no component has one; the parts KiCad keeps off
// the board left out, with their pins.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_files.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

ToolResult RunTool(const std::vector<std::string>& args, const fs::path& scratch) {
    return RunProgram(TARVEX_CLI, args, scratch);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A KiCad 8 s-expression netlist of the components given (reference and
// fields, name and text), each with its pin 1 on one net.
std::string KicadNetlist(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& parts) {
    std::string text = "(export (version \"E\")\n  (design (source \"/boards/amp/amp.kicad_sch\") (tool \"Eeschema 8.0.8\"))\n"
                       "  (components\n";
    for (const auto& [ref, fields] : parts) {
        text += "    (comp (ref \"" + ref + "\") (value \"1k\") (footprint \"R:R_0603\")\n      (fields";
        for (const auto& [name, value] : fields) text += " (field (name \"" + name + "\") \"" + value + "\")";
        text += "))\n";
    }
    text += "  )\n  (nets\n    (net (code \"1\") (name \"/SIG\")";
    for (const auto& part : parts) text += " (node (ref \"" + part.first + "\") (pin \"1\") (pintype \"passive\"))";
    return text + ")))\n";
}

std::vector<std::string> Articles(const std::string& netlist) {
    std::vector<std::string> articles;
    for (size_t at = netlist.find(".cmp ("); at != std::string::npos; at = netlist.find(".cmp (", at + 1)) {
        const size_t art = netlist.compare(at + 6, 5, "art='") == 0 ? at + 11 : std::string::npos;
        articles.push_back(art == std::string::npos ? "" : netlist.substr(art, netlist.find('\'', art) - art));
    }
    return articles;
}

constexpr const char* kNoPartNumber =
    ": no component has a \"Part Number\" property, so no article is written; ";

// The KiCad demos keep no part numbers; many real boards keep them in a
// field of their own, which one option names.
TEST(PartNumbers, TakenFromTheFieldsNamedFirstFoundFirst) {
    const TempDir tmp;
    const fs::path design = tmp.path() / "amp.net";
    WriteFile(design, KicadNetlist({{"R1", {{"MPN", "RC0603FR-0710KL"}, {"LCSC", "C98220"}}},
                                    {"R2", {{"MPN", ""}, {"LCSC", "C23162"}}},
                                    {"R3", {{"Part Number", "OWN-1"}, {"MPN", "NOT-THIS"}}},
                                    {"R4", {{"Part Number", ""}, {"MPN", "FROM-MPN"}}},
                                    {"R5", {{"Manufacturer", "Yageo"}}}}));
    const fs::path out = tmp.path() / "amp.tnl";
    const ToolResult r = RunTool({design.string(), "-o", out.string(), "--part-number-field", "MPN",
                                  "--part-number-field", "LCSC"}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ((std::vector<std::string>{"RC0603FR-0710KL", "C23162", "OWN-1", "FROM-MPN", ""}),
              Articles(ReadFileOr(out, "")));
    EXPECT_EQ("Initializing\nDone\n", r.err);

    // The order of the options is the order of preference.
    const ToolResult again = RunTool({design.string(), "-o", out.string(), "--part-number-field", "LCSC",
                                      "--part-number-field", "MPN"}, tmp.path());
    ASSERT_EQ(0, again.exitCode) << again.err;
    EXPECT_EQ((std::vector<std::string>{"C98220", "C23162", "OWN-1", "FROM-MPN", ""}), Articles(ReadFileOr(out, "")));
}

// No component with a part number: one line after the run says why no
// article is written, and which option would write one.
TEST(PartNumbers, NoneAnywhereIsSaidOnceAfterTheRun) {
    const TempDir tmp;
    const fs::path design = tmp.path() / "board.net";
    const fs::path out = tmp.path() / "board.tnl";
    WriteFile(design, KicadNetlist({{"R1", {{"Tolerance", "1%"}}}, {"R2", {}}, {"R3", {}}}));
    ToolResult r = RunTool({design.string(), "-o", out.string()}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Initializing\nDone\n" + design.string() + kNoPartNumber +
                  "KiCad designs often keep it in a field such as MPN: --part-number-field MPN\n",
              r.err);

    // A field that the components do have is named in the advice; an
    // assembler's stock code only when no maker's part number is there.
    WriteFile(design, KicadNetlist({{"R1", {{"LCSC", "C1"}}}, {"R2", {{"LCSC", "C2"}}}, {"R3", {}}}));
    r = RunTool({design.string(), "-o", out.string()}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(1u, Count(r.err, kNoPartNumber)) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find("its components keep part numbers in the field LCSC (2 of 3): --part-number-field LCSC\n"))
        << r.err;
    WriteFile(design, KicadNetlist({{"R1", {{"LCSC", "C1"}}}, {"R2", {{"LCSC", "C2"}}}, {"R3", {{"MPN", "M3"}}}}));
    r = RunTool({design.string(), "-o", out.string()}, tmp.path());
    EXPECT_NE(std::string::npos,
              r.err.find("its components keep part numbers in the field MPN (1 of 3): --part-number-field MPN\n"))
        << r.err;

    // Fields named that none of the components has are named back.
    r = RunTool({design.string(), "-o", out.string(), "--part-number-field", "MFG#"}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find(design.string() + ": no component has a \"Part Number\" property nor a value in the field "
                                           "MFG#, so no article is written; "))
        << r.err;

    // The field asked for and no other holds a value: the advice is not the
    // option just given.
    WriteFile(design, KicadNetlist({{"R1", {{"Tolerance", "1%"}}}, {"R2", {}}}));
    r = RunTool({design.string(), "-o", out.string(), "--part-number-field", "MPN"}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("Initializing\nDone\n" + design.string() +
                  ": no component has a \"Part Number\" property nor a value in the field MPN, so no article is "
                  "written; give the components their part numbers in that field, or name the field that holds "
                  "them: --part-number-field NAME\n",
              r.err);
    WriteFile(design, KicadNetlist({{"R1", {{"LCSC", "C1"}}}, {"R2", {{"LCSC", "C2"}}}, {"R3", {{"MPN", "M3"}}}}));

    // Varenummer as the article's source: the advice takes the option that
    // fills "Part Number".
    r = RunTool({design.string(), "-o", out.string(), "--article-source", "varenummer"}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find(design.string() + ": no component has a \"Varenummer\" property, so no article is written; "))
        << r.err;
    EXPECT_NE(std::string::npos, r.err.find("--article-source part-number --part-number-field MPN\n")) << r.err;
}

TEST(PartNumbers, NoNoticeWhenThereIsNothingToSay) {
    const TempDir tmp;
    const fs::path out = tmp.path() / "board.tnl";
    const fs::path kicad = tmp.path() / "board.net";
    WriteFile(kicad, KicadNetlist({{"R1", {{"MPN", "M1"}}}, {"R2", {}}}));
    const fs::path json = tmp.path() / "board.json";
    WriteFile(json, R"({"components": [{"reference": "R1"}], "nets": []})");
    const fs::path empty = tmp.path() / "empty.net";
    WriteFile(empty, "(export (version \"E\") (components) (nets))\n");
    const std::vector<std::vector<std::string>> runs = {
        {kicad.string(), "--part-number-field", "MPN"},  // one component has one
        {kicad.string(), "--no-article"},
        {kicad.string(), "--article-source", "none"},
        {json.string()},   // our own design file keeps it as "Part Number"
        {empty.string()},  // no components at all
    };
    for (std::vector<std::string> args : runs) {
        args.insert(args.end(), {"-o", out.string()});
        const ToolResult r = RunTool(args, tmp.path());
        EXPECT_EQ(0, r.exitCode) << args[1] << ": " << r.err;
        EXPECT_EQ("Initializing\nDone\n", r.err) << args[0] << " " << args[1];
    }
}

TEST(PartNumbers, TheOptionNeedsAFieldName) {
    const TempDir tmp;
    const fs::path design = tmp.path() / "board.net";
    WriteFile(design, KicadNetlist({{"R1", {}}}));
    const ToolResult r = RunTool({design.string(), "-o", (tmp.path() / "out.tnl").string(), "--part-number-field", ""},
                                 tmp.path());
    EXPECT_EQ(2, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("--part-number-field needs a FIELD")) << r.err;
    EXPECT_FALSE(fs::exists(tmp.path() / "out.tnl"));
}

// KiCad marks a symbol kept off the board (a simulation source, a logo) with
// a property of that name and no value; such a part is not placed on the
// board, so it is not written, nor are its pins. DNP parts and parts kept
// out of the bill of materials only are on the board and stay.
TEST(OffBoard, PartsKiCadKeepsOffTheBoardAreLeftOutWithTheirPins) {
    const TempDir tmp;
    const fs::path design = tmp.path() / "filter.net";
    WriteFile(design, R"((export (version "E")
  (design (source "/boards/filter/filter.kicad_sch") (tool "Eeschema 8.0.8"))
  (components
    (comp (ref "R1") (value "1k") (footprint "R:R_0603"))
    (comp (ref "C1") (value "100n") (footprint "C:C_0603") (property (name "dnp")))
    (comp (ref "J1") (value "Conn") (footprint "J:J_1x02") (property (name "exclude_from_bom")))
    (comp (ref "V1") (value "VSIN")
      (property (name "Sim.Device") (value "V"))
      (property (name "exclude_from_bom"))
      (property (name "exclude_from_board")))
    (comp (ref "LOGO1") (value "Logo") (property (name "exclude_from_board")))
    (comp (ref "TP\"2") (value "Probe") (property (name "Note\"s") (value "sim")) (property (name "exclude_from_board"))))
  (nets
    (net (code "1") (name "/IN") (node (ref "R1") (pin "1")) (node (ref "V1") (pin "1")))
    (net (code "2") (name "GND") (node (ref "C1") (pin "2")) (node (ref "J1") (pin "2")) (node (ref "V1") (pin "2"))
      (node (ref "TP\"2") (pin "1")))
    (net (code "3") (name "/OUT") (node (ref "R1") (pin "2")) (node (ref "C1") (pin "1")) (node (ref "J1") (pin "1")))
    (net (code "4") (name "/SIM_ONLY") (node (ref "V1") (pin "3")))
    (net (code "5") (name "/NO_PINS"))))
)");
    const fs::path out = tmp.path() / "filter.tnl";
    const ToolResult r = RunTool({design.string(), "-o", out.string(), "--no-article"}, tmp.path());
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::string netlist = ReadFileOr(out, "");
    EXPECT_NE(std::string::npos, netlist.find("| 3 components, 4 Nets\r\n")) << netlist;
    for (const char* record : {".cmp (dev='1k',typ='R_0603') 'R1' \r\n", ".cmp (dev='100n',typ='C_0603') 'C1' \r\n",
                               ".cmp (dev='Conn',typ='J_1x02') 'J1' \r\n", "\r\nIN : 'R1' 1; \r\n",
                               "\r\nGND : 'C1' 2; 'J1' 2; \r\n", "\r\nOUT : 'R1' 2; 'C1' 1; 'J1' 1; \r\n",
                               "\r\nNO_PINS : \r\n"}) {
        EXPECT_NE(std::string::npos, netlist.find(record)) << record << " in\n" << netlist;
    }
    EXPECT_EQ(std::string::npos, netlist.find("V1"));
    EXPECT_EQ(std::string::npos, netlist.find("LOGO1"));
    EXPECT_EQ(std::string::npos, netlist.find("TP"));
    EXPECT_EQ(std::string::npos, netlist.find("SIM_ONLY"));
    EXPECT_EQ(design.string() + ": 3 components are kept off the board in KiCad (exclude_from_board); they are left "
                                "out of the netlist with their pins, and so is 1 net that only they were on\n"
                                "Initializing\nDone\n",
              r.err);

    // --check makes the same run, and logs what it logs.
    const ToolResult check =
        RunTool({"--check", design.string(), "--no-article", "--log", (tmp.path() / "check.log").string()}, tmp.path());
    EXPECT_EQ(0, check.exitCode) << check.err;
    EXPECT_EQ(r.err, check.err);
    // The log file holds the notice too, after its end line.
    EXPECT_EQ("Initializing\nDone\n" + design.string() +
                  ": 3 components are kept off the board in KiCad (exclude_from_board); they are left out of the "
                  "netlist with their pins, and so is 1 net that only they were on\n",
              ReadFileOr(tmp.path() / "check.log", ""));
}

}  // namespace
