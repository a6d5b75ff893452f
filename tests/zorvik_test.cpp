// The library on its own: command line, design reading, symbols, walks,
// buffers, sorting, number rendering, and the reset between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

#include "run/library/command_line.h"
#include "run/text/text_copy.h"
#include "run/library/zorvik.h"
#include "test_files.h"
#include "zorvik/session/command_line.h"
#include "zorvik/session/design_reader.h"
#include "zorvik/session/net_order.h"

namespace {

// Fills the buffer with 'x' before the copy, so any byte CopySymbol leaves unwritten shows up as
// 'x' rather than as old stack contents. The string is then read up to the first zero, so the
// symbol's text must end with its own zero.
std::string Copied(int32_t symbol) {
    char buffer[ZorvikBufferSize];
    std::memset(buffer, 'x', sizeof buffer);
    CopySymbol(symbol, buffer);
    return buffer;
}

// One library run over a design given as JSON text.
class LibraryRun {
public:
    // Writes the JSON as design.json in this run's own temporary folder. It then starts the
    // library with that path as the command line, with extraArgs appended as already joined text,
    // and asks for the netlist at out.net in the same folder.
    explicit LibraryRun(const std::string& json, const std::string& extraArgs = "") {
        WriteFile(dir_.path() / "design.json", json);
        const std::string cmd = JoinCommandLine({(dir_.path() / "design.json").string()}) + extraArgs;
        result_ = InitNetDLL(cmd.c_str(), output().c_str(), nullptr, nullptr);
    }
    // Cleanup runs even when an ASSERT in the test returns early. The next LibraryRun or misuse
    // check then starts from a library that holds nothing.
    ~LibraryRun() { NetDLLCleanup(); }
    int32_t result() const { return result_; }
    std::string output() const { return (dir_.path() / "out.net").string(); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    // Stays -1 only if the constructor never reaches InitNetDLL. Each test checks for 0 before it
    // uses a run.
    int32_t result_ = -1;
};

// Joining and splitting must be exact inverses. The cases cover spaces, quotes inside words, runs
// of backslashes, a backslash at the end, an empty word and a tab. For each, the split words must
// equal the words that were joined.
TEST(CommandLine, SplitsBackWhatWasJoined) {
    const std::vector<std::vector<std::string>> cases = {
        {"design.json"},
        {"my design.json", "--log", "session log.txt"},
        {"say \"hi\".json"},
        {"C:\\boards\\a.json", "back\\\\slash", "end\\"},
        {"", "tab\there", "quote\"and\\back"},
        {"\"", "\\", "\\\""},
    };
    for (const auto& args : cases) {
        std::vector<std::string> words;
        std::string error;
        ASSERT_TRUE(zorvik::SplitCommandLine(JoinCommandLine(args), words, error)) << JoinCommandLine(args);
        EXPECT_EQ(args, words) << JoinCommandLine(args);
    }
}

TEST(CommandLine, SplitsAsAShellWouldForSimpleCases) {
    std::vector<std::string> words;
    std::string error;
    // A quoted part and the letters after it form one word ("c d"e gives "c de"). A backslash not
    // followed by a quote is kept as written, so "x\ny" and back\slash keep their backslash.
    ASSERT_TRUE(zorvik::SplitCommandLine("  a\tb  \"c d\"e \"x\\ny\" back\\slash ", words, error));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c de", "x\\ny", "back\\slash"}), words);
    // A quote that is never closed makes the split fail rather than run to the end of the line.
    EXPECT_FALSE(zorvik::SplitCommandLine("a \"b", words, error));
}

TEST(CommandLine, TakesOneDesignAndAnOptionalLog) {
    struct Case {
        const char* text;
        bool ok;
        const char* design;
        const char* log;
    };
    // Exactly one design word is taken, in any position; --log must be followed by a name and may
    // be given once. Any other switch, a second design or an empty line is refused with an error
    // text.
    const Case cases[] = {
        {"board.json", true, "board.json", ""},
        {"--log s.log board.json", true, "board.json", "s.log"},
        {"board.json --log \"my log\"", true, "board.json", "my log"},
        {"", false, "", ""},
        {"a.json b.json", false, "", ""},
        {"board.json --log", false, "", ""},
        {"board.json --verbose", false, "", ""},
        {"board.json --log a --log b", false, "", ""},
    };
    for (const Case& c : cases) {
        zorvik::LibraryArguments args;
        std::string error;
        EXPECT_EQ(c.ok, zorvik::ParseLibraryArguments(c.text, args, error)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.design, args.design);
            EXPECT_EQ(c.log, args.logFile);
        } else {
            EXPECT_NE("", error);
        }
    }
}

// The library's switches, read as the dialog's run hands them over: each
// problem in the words the tool says it with, after "bad command line: ".
TEST(CommandLine, ReadsTheLibrarysSwitches) {
    struct Case {
        const char* text;
        const char* error;  // "" when the line reads
    };
    const Case cases[] = {
        {"b.json --rules", "--rules needs a KiCad project file"},
        {"b.json --rules \"\" --project-rules", "--rules needs a KiCad project file"},
        {"b.json --rules a.kicad_pro --rules b.kicad_pro", "--rules is given twice"},
        {"b.json --variant", "--variant needs a variant name"},
        {"b.json --variant A --variant B", "--variant is given twice"},
        {"b.json --kicad-cli \"\"", "--kicad-cli needs a program file"},
        {"b.json --kicad-cli a --kicad-cli b", "--kicad-cli is given twice"},
        {"b.json --part-number-field", "--part-number-field needs a field name"},
        {"b.json --part-number-field \xff", "a --part-number-field name is not UTF-8, so no KiCad field has it"},
        {"b.json --rules a.kicad_pro --project-rules", "--rules and --project-rules cannot both be given"},
        {"b.json --rules-default", "--rules-default needs --rules FILE.kicad_pro or --project-rules"},
        {"--rules-default", "no design file given"},
        {"b.json --log \"\"", "--log needs a file name"},
        {"b.json --project-rules --rules-default --kicad-net-names --variant A --kicad-cli k", ""},
    };
    for (const Case& c : cases) {
        zorvik::LibraryArguments args;
        std::string error;
        const bool read = zorvik::ParseLibraryArguments(c.text, args, error);
        // An empty expected error marks the one line that must read. Every other line must fail
        // with exactly "bad command line: " followed by the listed words.
        EXPECT_EQ(*c.error == 0, read) << c.text;
        if (!read) {
            EXPECT_EQ(std::string("bad command line: ") + c.error, error) << c.text;
        }
    }
    // A field named again is tried once, where it was first named.
    zorvik::LibraryArguments args;
    std::string error;
    // MPN is given twice and SKU once, with the design word between switches. The list keeps MPN
    // once, in its first place, so the result is MPN then SKU.
    ASSERT_TRUE(zorvik::ParseLibraryArguments("--part-number-field MPN b.json --part-number-field SKU "
                                              "--part-number-field MPN", args, error));
    EXPECT_EQ((std::vector<std::string>{"MPN", "SKU"}), args.partNumberFields);
    EXPECT_EQ("b.json", args.design);
}

// C3 has properties "X" and "x" that differ only in case. U1 has no type and no properties. Pin U7
// has neither a number nor a type, and net N2 gives only a name, so its kind and number take their
// defaults.
const char* kDesign = R"({
  "titleblock": { "title": "T", "date": "D", "document": "DOC", "revision": "R",
                  "organization": "O", "address1": "A1", "address2": "A2",
                  "address3": "A3", "address4": "A4" },
  "components": [
    { "reference": "C3", "device": "CAP", "type": "C0603",
      "properties": { "Part Number": "K-220", "X": "125", "x": "lower" } },
    { "reference": "U1", "device": "74HC00" }
  ],
  "nets": [
    { "name": "DATA3", "kind": "L", "number": 23, "properties": { "Lay": "3" },
      "pins": [ { "reference": "U4", "number": "12", "name": "D3", "type": 1 },
                { "reference": "U7", "name": "A" } ] },
    { "name": "N2" }
  ]
})";

TEST(Symbols, FollowWhatIsCurrent) {
    LibraryRun run(kDesign);
    ASSERT_EQ(0, run.result());
    for (int s = 25; s <= 33; ++s) {
        // Symbols 25 to 33 are the title block's fields, in the order document, date, revision,
        // title, organization and the four address lines. They are readable before any component
        // or net is current.
        static const char* expected[] = {"DOC", "D", "R", "T", "O", "A1", "A2", "A3", "A4"};
        EXPECT_EQ(expected[s - 25], Copied(s)) << s;
    }
    EXPECT_EQ("", Copied(3));  // before the first component
    ASSERT_EQ(1, LoadInstance());
    EXPECT_EQ("C3", Copied(3));
    EXPECT_EQ("CAP", Copied(7));
    EXPECT_EQ("C0603", Copied(8));
    EXPECT_EQ("", Copied(0));  // no net current yet
    EXPECT_EQ("", Copied(1));
    EXPECT_EQ("", Copied(34));

    // Pin type 1 is given a name with trailing spaces. Symbol 6 must return it byte for byte,
    // spaces included.
    SetPinMap(1, "BiDirectional  ");
    MakeNetCurrent(0);
    EXPECT_EQ("DATA3", Copied(0));
    EXPECT_EQ("L", Copied(2));
    // GetStandardSymbol gives the first byte of a symbol as a number: 'L' for the kind here, and 0
    // further down for the empty pin number of U7.
    EXPECT_EQ('L', GetStandardSymbol(2));
    EXPECT_EQ("C3", Copied(3));  // no pin current: the component's
    ASSERT_EQ(1, FirstNetPin());
    EXPECT_EQ("U4", Copied(3));
    EXPECT_EQ("12", Copied(4));
    EXPECT_EQ("D3", Copied(5));
    EXPECT_EQ("BiDirectional  ", Copied(6));
    // The pin number "12" has length 2.
    EXPECT_EQ(2, SymbolLength(4));
    ASSERT_EQ(1, NextNetPin());
    EXPECT_EQ("U7", Copied(3));
    EXPECT_EQ("", Copied(4));
    EXPECT_EQ("", Copied(6));  // type 4 has no name set
    EXPECT_EQ(0, GetStandardSymbol(4));
    // Once the pins run out no pin is current, so symbol 3 falls back from the pin's reference to
    // the current component, C3.
    EXPECT_EQ(0, NextNetPin());
    EXPECT_EQ("C3", Copied(3));

    ASSERT_EQ(1, LoadInstance());
    EXPECT_EQ("U1", Copied(3));
    EXPECT_EQ("", Copied(8));
    // Past the last component LoadInstance returns 0 and clears the current component.
    // RewindInstanceFile starts the walk again at C3.
    EXPECT_EQ(0, LoadInstance());
    EXPECT_EQ("", Copied(3));
    RewindInstanceFile();
    ASSERT_EQ(1, LoadInstance());
    EXPECT_EQ("C3", Copied(3));

    MakeNetCurrent(1);
    EXPECT_EQ("N2", Copied(0));
    EXPECT_EQ("L", Copied(2));   // default kind
    EXPECT_EQ("2", Copied(10));  // default number: place in the file
    EXPECT_EQ(0, FirstNetPin());
    MakeNetCurrent(2);
    // Only indexes 0 and 1 name a net here. Index 2 and -1 both leave no net current, so the name
    // reads empty.
    EXPECT_EQ("", Copied(0));
    MakeNetCurrent(-1);
    EXPECT_EQ("", Copied(0));
    EXPECT_EQ(2, GetNetCount());
}

// Lookups compare names byte for byte: "x" and "X" are different properties, and "part number"
// does not find "Part Number". On a miss the buffer is cleared to "" rather than keeping "stale".
TEST(Properties, AreLookedUpByExactName) {
    LibraryRun run(kDesign);
    ASSERT_EQ(0, run.result());
    char buffer[ZorvikBufferSize] = "stale";
    EXPECT_EQ(0, GetNamedPartProperty("X", buffer));  // nothing current yet
    EXPECT_STREQ("", buffer);
    ASSERT_EQ(1, LoadInstance());
    EXPECT_EQ(1, GetNamedPartProperty("X", buffer));
    EXPECT_STREQ("125", buffer);
    EXPECT_EQ(1, GetNamedPartProperty("x", buffer));
    EXPECT_STREQ("lower", buffer);
    EXPECT_EQ(0, GetNamedPartProperty("part number", buffer));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(1, GetNamedPartProperty("Part Number", buffer));
    EXPECT_STREQ("K-220", buffer);
    ASSERT_EQ(1, LoadInstance());
    // The current component is now U1, which has no properties, so C3's "X" must not be found.
    EXPECT_EQ(0, GetNamedPartProperty("X", buffer));  // no carry-over

    MakeNetCurrent(0);
    EXPECT_EQ(1, GetNamedNetProperty("Lay", buffer));
    EXPECT_STREQ("3", buffer);
    EXPECT_EQ(0, GetNamedNetProperty("lay", buffer));
    // A net's property is not a component's property, even while both a net and a component are
    // current.
    EXPECT_EQ(0, GetNamedPartProperty("Lay", buffer));
}

// Lookups are answered from what is current only, after every change of it:
// the next component, a rewound walk, another net. Names that share their
// first byte, or its low six bits ('!' and 'a'), are still told apart.
TEST(Properties, EachLookupSeesOnlyWhatIsCurrent) {
    LibraryRun run(R"({"components":[
        {"reference":"C1","properties":{"Xa":"1","!b":"2"}},
        {"reference":"C2","properties":{"X":"3","x":"4"}},
        {"reference":"C3"}],
      "nets":[{"name":"N1","properties":{"Lay":"5"}},{"name":"N2","properties":{"Class":"A","Classclr":"7"}}]})");
    ASSERT_EQ(0, run.result());
    struct Ask {
        const char* name;
        int32_t result;
        const char* value;
    };
    // Each lookup gets a fresh buffer holding "stale". A miss therefore has to write an empty text
    // as well as return 0.
    const auto expect = [](int32_t (*lookup)(const char*, char*), std::initializer_list<Ask> asks) {
        for (const Ask& ask : asks) {
            char buffer[ZorvikBufferSize] = "stale";
            EXPECT_EQ(ask.result, lookup(ask.name, buffer)) << ask.name;
            EXPECT_STREQ(ask.value, buffer) << ask.name;
        }
    };
    ASSERT_EQ(1, LoadInstance());
    // On C1, "X" is the first byte of "Xa" and must not match it. "ab" must not match "!b", since
    // the two differ only in bits above the low six. The empty name matches nothing.
    expect(GetNamedPartProperty, {{"X", 0, ""}, {"Xa", 1, "1"}, {"ab", 0, ""}, {"!b", 1, "2"}, {"", 0, ""}});
    ASSERT_EQ(1, LoadInstance());
    expect(GetNamedPartProperty, {{"Xa", 0, ""}, {"X", 1, "3"}, {"x", 1, "4"}});
    ASSERT_EQ(1, LoadInstance());
    expect(GetNamedPartProperty, {{"X", 0, ""}, {"x", 0, ""}});
    RewindInstanceFile();
    // After a rewind no component is current until the next LoadInstance, so even C1's own "Xa" is
    // not found.
    expect(GetNamedPartProperty, {{"Xa", 0, ""}});
    ASSERT_EQ(1, LoadInstance());
    expect(GetNamedPartProperty, {{"Xa", 1, "1"}});

    MakeNetCurrent(1);
    // "Clas" is a prefix of "Class", and "Class" is a prefix of "Classclr". Lookups match neither
    // way; only whole names match.
    expect(GetNamedNetProperty, {{"Class", 1, "A"}, {"Classclr", 1, "7"}, {"Clas", 0, ""}, {"Lay", 0, ""}});
    MakeNetCurrent(0);
    expect(GetNamedNetProperty, {{"Lay", 1, "5"}, {"Class", 0, ""}});
    MakeNetCurrent(2);  // no such net: nothing is current
    expect(GetNamedNetProperty, {{"Lay", 0, ""}});
}

TEST(Properties, EmptyValueStillExists) {
    // The component has no reference at all. Its one property has an empty value, which still
    // counts as found and returns 1.
    LibraryRun run(R"({"components":[{"properties":{"Block":""}}]})");
    ASSERT_EQ(0, run.result());
    ASSERT_EQ(1, LoadInstance());
    char buffer[ZorvikBufferSize] = "stale";
    EXPECT_EQ(1, GetNamedPartProperty("Block", buffer));
    EXPECT_STREQ("", buffer);
}

// A NUL byte would end a text early in every buffer: refused as written and
// as an escape, in values and in property names, at its place. Other bare
// control characters are refused with it.
TEST(Properties, NulBytesAreRefusedWhereverTheyStand) {
    using namespace std::string_literals;
    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        {R"({"components": [{"reference": "A)"s + '\0' + R"(B"}]})", ":1:33: malformed JSON: a text holds a control"},
        {"{\"nets\": [{\"name\": \"A\tB\"}]}", ":1:22: malformed JSON: a text holds a control"},
        {R"({"components": [{"reference": "A\u0000B"}]})", ":1:31: a component's \"reference\" holds a NUL character"},
        {R"({"nets": [{"properties": {"Cl)"s + '\0' + R"(ass": "PWR"}}]})", ":1:30: malformed JSON: a text holds a control"},
        {R"({"nets": [{"properties": {"Cl\u0000ass": "PWR"}}]})", ":1:27: a key holds a NUL character"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.path() / "design.json", c.json);
        zorvik::Design design;
        std::string error;
        EXPECT_FALSE(zorvik::ReadDesign((dir.path() / "design.json").string(), design, error)) << c.json;
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
}

// A large file is read, not mapped: a fault after 17 MB of blank lines is
// still placed on its line and column.
TEST(Properties, FaultsInALargeFileAreFoundWhereTheyStand) {
    std::string json = "{\"nets\":[{\"name\":\"A\"}],";
    for (int i = 0; i < 17 * 1024; ++i) json += std::string(1023, ' ') + "\n";
    json += "  x}";
    TempDir dir;
    WriteFile(dir.path() / "design.json", json);
    zorvik::Design design;
    std::string error;
    EXPECT_FALSE(zorvik::ReadDesign((dir.path() / "design.json").string(), design, error));
    EXPECT_NE(std::string::npos, error.find("design.json:17409:3: malformed JSON")) << error;
}

TEST(Buffers, LongTextsAreCutTo255BytesOnCharacterBoundaries) {
    // 300 single-byte characters are more than a buffer's 255 bytes.
    const std::string ascii(300, 'a');
    std::string utf8;
    for (int i = 0; i < 100; ++i) utf8 += "\xC3\xA9";  // 200 bytes of e-acute
    utf8 = std::string(54, 'b') + utf8;                 // a character straddles byte 255
    LibraryRun run(R"({"components":[{"reference":")" + ascii + R"(","device":")" + utf8 +
                   R"(","properties":{"P":")" + ascii + R"("}}]})");
    ASSERT_EQ(0, run.result());
    ASSERT_EQ(1, LoadInstance());
    // The copy stops at 255 bytes. SymbolLength still reports the full 300, so a caller can tell
    // the text was cut.
    EXPECT_EQ(ascii.substr(0, 255), Copied(3));
    EXPECT_EQ(300, SymbolLength(3));
    EXPECT_EQ(utf8.substr(0, 254), Copied(7));
    char buffer[ZorvikBufferSize];
    GetNamedPartProperty("P", buffer);
    // A property value is cut to the same 255 bytes as a symbol.
    EXPECT_EQ(255u, std::strlen(buffer));
}

TEST(Buffers, PadSpacesAndCLen) {
    struct Case {
        const char* text;
        int32_t width;
        const char* expected;
    };
    // PadSpaces appends spaces up to the width and returns the new length. A text already as long
    // as the width, or longer, is left as it is and not cut. A width of 0 or below changes
    // nothing.
    const Case cases[] = {
        {"ab", 5, "ab   "}, {"abcde", 5, "abcde"}, {"abcdef", 5, "abcdef"},
        {"", 3, "   "},     {"ab", 0, "ab"},       {"ab", -4, "ab"},
    };
    for (const Case& c : cases) {
        char buffer[ZorvikBufferSize];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(static_cast<int32_t>(std::strlen(c.expected)), PadSpaces(buffer, c.width));
        EXPECT_STREQ(c.expected, buffer);
        EXPECT_EQ(static_cast<int32_t>(std::strlen(c.expected)), CLen(buffer));
    }
    char buffer[ZorvikBufferSize] = "x";
    // A width past the buffer is filled only to 255 bytes. CLen then measures those same 255
    // bytes.
    EXPECT_EQ(255, PadSpaces(buffer, 1000));
    EXPECT_EQ(255, CLen(buffer));
    EXPECT_EQ(0, CLen(nullptr));
}

// Texts are copied and measured in blocks that may read past their ending
// zero, or their end: a text that ends at the last byte before an unmapped
// page must still be measured and copied whole, with nothing read from that
// page, whatever room is left.
TEST(Buffers, WrittenTextsEndingAtAPageEdgeAreCopiedWhole) {
    // Two pages are mapped and the second is made unreadable. Any read past the end of the first
    // page then faults at once instead of passing unnoticed.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mapped);
    ASSERT_EQ(0, mprotect(static_cast<char*>(mapped) + page, page, PROT_NONE));
    char* const pageEnd = static_cast<char*>(mapped) + page;
    for (size_t length = 0; length <= 70; ++length) {
        // Each text's ending zero is the last readable byte, so a block read that ran past it
        // would touch the locked page. Lengths 0 to 70 cover several block sizes and every offset
        // within a block.
        char* text = pageEnd - length - 1;
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        text[length] = '\0';
        ASSERT_EQ(length, LengthUntilZero(text)) << length << " bytes";
        // Rooms of 0, 7, 16, 33 and 200 cut the text before, inside and after a block. The copied
        // count must be the shorter of the text and the room; for example, 20 bytes with room 16
        // copy 16.
        for (size_t room : {size_t{0}, size_t{7}, size_t{16}, size_t{33}, size_t{200}}) {
            std::string out(room + 16, '#');
            const size_t copied = CopyUntilZero(text, out.data(), room);
            ASSERT_EQ(std::min(length, room), copied) << length << " bytes, room " << room;
            EXPECT_EQ(std::string(text, copied), out.substr(0, copied));
        }
    }
    // A short text copied with zeros after it, in one block: either whole,
    // with zeros up to 16 bytes and nothing touched past them, or not at
    // all. Texts that end at the edge are read from nowhere past it.
    for (size_t length = 1; length < 16; ++length) {
        // One text ends right at the edge and one ends 100 bytes before it. This text has no
        // ending zero; its length is passed in.
        for (char* text : {pageEnd - length, pageEnd - 100 - length}) {
            std::memset(text, 'x', length);
            std::string out(32, '#');
            if (CopyShortWithZeros(text, length, out.data())) {
                // A copy that was made fills exactly 16 bytes: the x's, then zeros up to 16. The
                // 16 '#' bytes after them must be untouched.
                EXPECT_EQ(std::string(length, 'x') + std::string(16 - length, '\0') + std::string(16, '#'), out)
                    << length << " bytes";
            } else {
                EXPECT_EQ(std::string(32, '#'), out) << length << " bytes";
            }
        }
    }
    munmap(mapped, 2 * page);
}

TEST(NetOrder, IsNaturalAndStable) {
    // Digit runs compare by value ("DATA2" before "DATA10") and digits come before letters ("A1"
    // before "AB"). Equal values put fewer leading zeros first, and that is decided before the
    // rest of the name: "A1B" comes before "A01A" although 'B' follows 'A'. '-' is no sign, bytes
    // compare unsigned, and 20-digit runs still compare by value.
    const std::vector<std::pair<const char*, const char*>> ordered = {
        {"DATA2", "DATA10"}, {"7", "07"},   {"A", "AB"},   {"", "A"},
        {"A1B", "A01A"},     {"A9", "A10"}, {"B", "a"},    {"X1Y2", "X1Y10"},
        {"N", "N0"},         {"a\x7f", "a\xc3\xa9"},       {"A1", "AB"},   {"A-2", "A-10"},
        {"X", "X1"},         {"X1", "X1A"},                {"ab", "b1"},   {"1A", "01"},       {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [lo, hi] : ordered) {
        EXPECT_TRUE(zorvik::NaturalLess(lo, hi)) << lo << " < " << hi;
        EXPECT_FALSE(zorvik::NaturalLess(hi, lo)) << hi << " !< " << lo;
    }
    EXPECT_FALSE(zorvik::NaturalLess("A10", "A10"));

    // In no order, already in order (with equal names), and in reverse.
    const struct {
        const char* nets;
        std::vector<std::string> sorted;
    } cases[] = {
        {R"({"name":"B","number":1},{"name":"A10","number":2},{"name":"B","number":3},
            {"name":"A2","number":4},{"name":"B","number":5})",
         {"A2#4", "A10#2", "B#1", "B#3", "B#5"}},
        {R"({"name":"A2","number":1},{"name":"A10","number":2},{"name":"A10","number":3},{"name":"B","number":4})",
         {"A2#1", "A10#2", "A10#3", "B#4"}},
        {R"({"name":"N10","number":1},{"name":"N9","number":2},{"name":"N2","number":3},{"name":"B","number":4})",
         {"B#4", "N2#3", "N9#2", "N10#1"}},
    };
    for (const auto& c : cases) {
        LibraryRun run(std::string(R"({"nets":[)") + c.nets + "]}");
        ASSERT_EQ(0, run.result());
        SortNets();
        std::vector<std::string> got;
        for (int i = 0; i < GetNetCount(); ++i) {
            MakeNetCurrent(i);
            // Each net's number is its place in the file, so "name#number" shows both the sorted
            // order and which duplicate landed where.
            got.push_back(Copied(0) + "#" + Copied(10));
        }
        EXPECT_EQ(c.sorted, got) << c.nets;
    }
}

TEST(NetOrder, KeysAgreeWithTheNaturalComparison) {
    std::mt19937 rng(7);
    // '/' and ':' are the bytes just below and just above the digits, and \x01 and \xff are the
    // lowest and highest bytes. Repeated '0' makes runs of leading zeros.
    const std::string alphabet = "0019/:aAz-\x01\xff";
    auto randomName = [&] {
        std::string name;
        for (int n = std::uniform_int_distribution<int>(0, 12)(rng); n > 0; --n) {
            name += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        }
        return name;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string a = randomName();
        // One pair in four makes b begin with a, so keys must also order a name before its own
        // extensions.
        const std::string b = i % 4 == 0 ? a + randomName() : randomName();
        EXPECT_EQ(zorvik::NaturalLess(a, b), zorvik::NaturalKey(a) < zorvik::NaturalKey(b)) << a << " | " << b;
        EXPECT_EQ(zorvik::NaturalLess(b, a), zorvik::NaturalKey(b) < zorvik::NaturalKey(a)) << b << " | " << a;
    }
    // Twelve nines against a 1 and twelve zeros: the longer digit run is the larger value, so the
    // keys must not compare digit runs as plain text.
    const std::string longRun = "N" + std::string(12, '9');
    EXPECT_EQ(zorvik::NaturalLess(longRun, "N1" + std::string(12, '0')),
              zorvik::NaturalKey(longRun) < zorvik::NaturalKey("N1" + std::string(12, '0')));
}

// Names that share long beginnings and repeat, so that the sort has to look
// past the first bytes of their keys, and equal names test that file order
// is kept. Once all names begin alike, as on one hierarchical sheet.
// 100 000 nets take the sort's scratch memory past the size from which it is
// laid on 2 MB blocks.
TEST(NetOrder, SortedWalkMatchesAStableNaturalSort) {
    // Every run uses the same seed and the same stems. The third run puts one sheet path in front
    // of every name, so all keys share their first ten bytes.
    const std::pair<int, std::string> runs[] = {{3000, ""}, {100000, ""}, {3000, "/sheet 12/"}};
    for (const auto& [nNets, common] : runs) {
        std::mt19937 rng(11);
        const std::vector<std::string> stems = {"/top/power/", "/top/power/VDD", "DATA", "", "0000", "A1B2C3D4"};
        const std::string alphabet = "0019aZ_/-";
        std::vector<std::string> names;
        std::string json = R"({"nets":[)";
        for (int i = 0; i < nNets; ++i) {
            std::string name = common + stems[std::uniform_int_distribution<size_t>(0, stems.size() - 1)(rng)];
            for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n) {
                name += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
            }
            names.push_back(name);
            json += (i ? "," : "") + std::string(R"({"name":")") + name + R"(","number":)" + std::to_string(i) + "}";
        }
        json += "]}";
        LibraryRun run(json);
        ASSERT_EQ(0, run.result());
        SortNets();
        // The reference order is a stable sort of file positions under NaturalLess. Since each
        // net's number is its position, reading symbol 10 after SortNets must give this exact
        // list.
        std::vector<int> expected(names.size());
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return zorvik::NaturalLess(names[a], names[b]); });
        std::vector<int> got;
        for (int i = 0; i < GetNetCount(); ++i) {
            MakeNetCurrent(i);
            got.push_back(std::stoi(Copied(10)));
        }
        EXPECT_EQ(expected, got) << nNets << " nets beginning with '" << common << "'";
    }
}

TEST(NetNumbers, RenderInTheCharacterSetAndWidth) {
    // 23 is an ordinary value, 0 tests a number with no digits of its own, and 2147483647 is the
    // largest int32_t.
    LibraryRun run(R"({"nets":[{"number":23},{"number":0},{"number":2147483647}]})");
    ASSERT_EQ(0, run.result());
    struct Case {
        const char* digits;
        int32_t width;
        int net;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, 0, 0, "23"},  // before any set-up: decimal, width 1
        {"0123456789", 5, 0, "00023"},
        {"0123456789", 5, 1, "00000"},
        {"0123456789", 1, 2, "2147483647"},
        {"01", 8, 0, "00010111"},
        {"0123456789ABCDEF", 4, 2, "7FFFFFFF"},
        {"ab", 3, 0, "babbb"},
        {"x", 3, 0, "babbb"},  // one character leaves the set as it was
        {"0123456789", 0, 0, "23"},
        {"0123456789", -3, 1, "0"},
    };
    for (const Case& c : cases) {
        if (c.digits) SetCharSet(c.digits);
        if (c.digits) SetNumberWidth(c.width);
        MakeNetCurrent(c.net);
        EXPECT_EQ(c.expected, Copied(10)) << (c.digits ? c.digits : "default") << " " << c.width;
    }
    // The width is capped at 255, a buffer's length.
    SetNumberWidth(2000000000);  // no width is filled past a buffer's length
    MakeNetCurrent(0);
    EXPECT_EQ(255, SymbolLength(10));
}

TEST(Runs, StartAfreshAfterCleanup) {
    {
        LibraryRun run(kDesign);
        ASSERT_EQ(0, run.result());
        SetCharSet("01");
        SetNumberWidth(9);
        SetPinMap(1, "X");
        SortNets();
        // The first run changes every piece of set-up and leaves a component current. The block's
        // end cleans it up before the checks below.
        LoadInstance();
    }
    // After cleanup nothing is held.
    EXPECT_EQ(0, GetNetCount());
    EXPECT_EQ(0, LoadInstance());
    // Symbol 28, the title, is empty, so nothing of kDesign's title block is kept after cleanup.
    EXPECT_EQ("", Copied(28));

    LibraryRun second(R"({"nets":[{"name":"ONLY","number":5,"pins":[{"reference":"R1","type":1}]}]})");
    ASSERT_EQ(0, second.result());
    EXPECT_EQ(1, GetNetCount());
    MakeNetCurrent(0);
    // The number shows in decimal with no padding, and pin type 1 reads empty. Neither the binary
    // set, the width 9 nor the pin name "X" from the first run survived cleanup.
    EXPECT_EQ("5", Copied(10));
    ASSERT_EQ(1, FirstNetPin());
    EXPECT_EQ("", Copied(6));
    EXPECT_EQ(0, LoadInstance());
}

TEST(Runs, WriteTheNetlistOnlyAtCleanup) {
    std::string output;
    {
        LibraryRun run("{}");
        ASSERT_EQ(0, run.result());
        output = run.output();
        // Stream 1 is the netlist. Stream 7 is written to as well, and the check below shows that
        // its text appears nowhere.
        WriteString(1, "a");
        WriteCrLf(1);
        WriteString(7, "ignored");
        WriteCrLf(7);
        EXPECT_FALSE(std::filesystem::exists(output));
        // The netlist file appears only now, holding just stream 1's text with its CR LF. The
        // run's destructor calls cleanup a second time afterwards.
        EXPECT_EQ(0, NetDLLCleanup());
        EXPECT_EQ("a\r\n", ReadFileOr(output, "(missing)"));
        // The folder holds the netlist alone: no temporary file is left.
        int files = 0;
        // Only design.json and the netlist may be found here, so no temporary file from the write
        // is left behind.
        for (const auto& e : std::filesystem::directory_iterator(run.dir().path())) {
            files += e.path().filename() != "design.json";
        }
        EXPECT_EQ(1, files);
    }
}

TEST(Runs, LogGoesToTheLogFileWithLineFeeds) {
    TempDir logDir;
    const std::string logPath = (logDir.path() / "s.log").string();
    {
        // The log path is quoted through JoinCommandLine, the same way the design path is.
        LibraryRun run("{}", " --log " + JoinCommandLine({logPath}));
        ASSERT_EQ(0, run.result());
        WriteString(0, "Initializing");
        WriteCrLf(0);
    }
    // Stream 0 is the log. There WriteCrLf ends the line with a single line feed, not CR LF.
    EXPECT_EQ("Initializing\n", ReadFileOr(logPath, "(missing)"));
}

TEST(Kicad, PinTypesAndClassesMapOntoTheDesign) {
    LibraryRun run(R"((export (version "E")
  (nets
    (net (code "9") (name "/A") (class "POWER")
      (node (ref "U1") (pin "1") (pintype "input"))
      (node (ref "U1") (pin "2") (pintype "bidirectional"))
      (node (ref "U1") (pin "3") (pintype "output"))
      (node (ref "U1") (pin "4") (pintype "open_collector"))
      (node (ref "U1") (pin "5") (pintype "passive"))
      (node (ref "U1") (pin "6") (pintype "tri_state"))
      (node (ref "U1") (pin "7") (pintype "open_emitter"))
      (node (ref "U1") (pin "8") (pintype "power_in"))
      (node (ref "U1") (pin "9") (pintype "power_out"))
      (node (ref "U1") (pin "10") (pintype "unspecified"))
      (node (ref "U1") (pin "11") (pintype "input+no_connect"))
      (node (ref "U1") (pin "12") (pintype "no_connect"))
      (node (ref "U1") (pin "13")))
    (net (code "10") (name "B") (class "Default"))))
)");
    ASSERT_EQ(0, run.result());
    // Types 0 to 7 are named with their own digits, so each pin's symbol 6 shows the number its
    // KiCad pin type was mapped to.
    for (int t = 0; t < 8; ++t) SetPinMap(t, std::to_string(t).c_str());
    MakeNetCurrent(0);
    char buffer[ZorvikBufferSize];
    EXPECT_EQ(1, GetNamedNetProperty("Class", buffer));
    EXPECT_STREQ("POWER", buffer);
    EXPECT_EQ("9", Copied(10));
    std::string types;
    for (int more = FirstNetPin(); more; more = NextNetPin()) types += Copied(6);
    // Read in pin order: input 0, bidirectional 1, output 2, open_collector 3, passive 4,
    // tri_state 5, open_emitter 6, power_in and power_out both 7. unspecified, no_connect and a
    // missing pintype give 4, and input+no_connect keeps input's 0.
    EXPECT_EQ("0123456774044", types);
    MakeNetCurrent(1);
    EXPECT_EQ(0, GetNamedNetProperty("Class", buffer));  // "Default" is no class
}

// A component's fields, then its properties, in file order; a name given
// again (also once KiCad's escapes are undone) keeps its first value. A few
// names are compared one by one and many through a table: both, in both forms.
TEST(Kicad, TheFirstPropertyOfANameWins) {
    // Each count is run in both KiCad forms, S-expression and XML.
    for (const int count : {2, 40}) {
        for (const bool xml : {false, true}) {
            std::string fields, properties;
            for (int i = 0; i < count; ++i) {
                const std::string n = std::to_string(i);
                fields += xml ? "<field name=\"F" + n + "\">first" + n + "</field>"
                              : "(field (name \"F" + n + "\") \"first" + n + "\")";
                properties += xml ? "<property name=\"F" + n + "\" value=\"later\"/>"
                                  : "(property (name \"F" + n + "\") (value \"later\"))";
            }
            // The field's escaped name decodes to "A/B", so the field beats the plain "A/B"
            // property that comes later. "New" has no earlier namesake and is kept, last.
            fields += xml ? "<field name=\"A{slash}B\">escaped</field>" : "(field (name \"A{slash}B\") \"escaped\")";
            properties += xml ? "<property name=\"A/B\" value=\"plain\"/><property name=\"New\" value=\"n\"/>"
                              : "(property (name \"A/B\") (value \"plain\")) (property (name \"New\") (value \"n\"))";
            const std::string design =
                xml ? "<export version=\"E\"><components><comp ref=\"R1\"><fields>" + fields + "</fields>" + properties +
                          "</comp></components></export>"
                    : "(export (version \"E\") (components (comp (ref \"R1\") (fields " + fields + ") " + properties +
                          ")))";
            TempDir dir;
            // The .net name lets the reader choose a KiCad reader for the text rather than JSON.
            WriteFile(dir.path() / "design.net", design);
            zorvik::Design read;
            std::string error;
            ASSERT_TRUE(zorvik::ReadDesign((dir.path() / "design.net").string(), read, error)) << error;
            ASSERT_EQ(1u, read.components.size());
            std::vector<std::string> got;
            // A component's properties are a run of propertyCount entries, starting at
            // firstProperty, in the design's shared property list.
            for (uint32_t i = 0; i < read.components[0].propertyCount; ++i) {
                const zorvik::Property& p = read.properties[read.components[0].firstProperty + i];
                got.push_back(std::string(read.view(p.name)) + "=" + std::string(read.view(p.value)));
            }
            std::vector<std::string> expected;
            // The expected list is every field's first value in order, then A/B from the escaped
            // field, then New. No "later" value appears.
            for (int i = 0; i < count; ++i) expected.push_back("F" + std::to_string(i) + "=first" + std::to_string(i));
            expected.push_back("A/B=escaped");
            expected.push_back("New=n");
            EXPECT_EQ(expected, got) << count << (xml ? " xml" : " sexpr");
        }
    }
}


// Every function called with a symbol, stream, index or state it does not
// expect: before any run, during one (nothing current, past the end of the
// walks, after odd set-up), after a failed start and after the end. Each
// answers an empty text, 0 or nothing; the sanitizer build runs this table.
struct MisuseCall {
    const char* what;
    // Returns a value that must be 0 when the function behaved. Calls that fill a buffer return
    // the buffer's CLen; other calls return their own result or the length of the symbol they
    // could have changed.
    int32_t (*call)(char* buffer);
};

const MisuseCall kMisuseCalls[] = {
    {"CopySymbol(-1)", [](char* b) { CopySymbol(-1, b); return CLen(b); }},
    {"CopySymbol(1)", [](char* b) { CopySymbol(1, b); return CLen(b); }},
    {"CopySymbol(99)", [](char* b) { CopySymbol(99, b); return CLen(b); }},
    {"CopySymbol(INT32_MIN)", [](char* b) { CopySymbol(INT32_MIN, b); return CLen(b); }},
    {"CopySymbol(0, null)", [](char*) { CopySymbol(0, nullptr); return 0; }},
    {"WriteSymbol(1, 99)", [](char*) { WriteSymbol(1, 99); return 0; }},
    {"WriteSymbol(1, -7)", [](char*) { WriteSymbol(1, -7); return 0; }},
    {"WriteSymbol(0, 34)", [](char*) { WriteSymbol(0, 34); return 0; }},
    {"WriteSymbol(5, 3)", [](char*) { WriteSymbol(5, 3); return 0; }},
    {"WriteSymbol(-1, 25)", [](char*) { WriteSymbol(-1, 25); return 0; }},
    {"SymbolLength(99)", [](char*) { return SymbolLength(99); }},
    {"SymbolLength(24)", [](char*) { return SymbolLength(24); }},
    {"GetStandardSymbol(-1)", [](char*) { return GetStandardSymbol(-1); }},
    {"GetStandardSymbol(1)", [](char*) { return GetStandardSymbol(1); }},
    {"MakeNetCurrent(-1)", [](char*) { MakeNetCurrent(-1); return SymbolLength(0); }},
    {"MakeNetCurrent(INT32_MAX)", [](char*) { MakeNetCurrent(INT32_MAX); return SymbolLength(0); }},
    {"MakeNetCurrent(INT32_MIN)", [](char*) { MakeNetCurrent(INT32_MIN); return FirstNetPin(); }},
    {"FirstNetPin", [](char*) { return FirstNetPin(); }},
    {"NextNetPin", [](char*) { return NextNetPin(); }},
    {"SetPinMap(8)", [](char*) { SetPinMap(8, "X"); return SymbolLength(6); }},
    {"SetPinMap(-1)", [](char*) { SetPinMap(-1, "X"); return SymbolLength(6); }},
    {"SetPinMap(INT32_MAX, null)", [](char*) { SetPinMap(INT32_MAX, nullptr); return SymbolLength(6); }},
    {"SetCharSet(null)", [](char*) { SetCharSet(nullptr); return SymbolLength(10); }},
    {"SetCharSet(\"\")", [](char*) { SetCharSet(""); return SymbolLength(10); }},
    {"SetNumberWidth(INT32_MIN)", [](char*) { SetNumberWidth(INT32_MIN); return SymbolLength(10); }},
    {"GetNamedPartProperty(null)", [](char* b) { return GetNamedPartProperty(nullptr, b) + CLen(b); }},
    {"GetNamedPartProperty(\"\", null)", [](char*) { return GetNamedPartProperty("", nullptr); }},
    {"GetNamedNetProperty(null)", [](char* b) { return GetNamedNetProperty(nullptr, b) + CLen(b); }},
    {"GetNamedNetProperty(\"Class\", null)", [](char*) { return GetNamedNetProperty("Class", nullptr); }},
    {"CLen(null)", [](char*) { return CLen(nullptr); }},
    {"PadSpaces(null)", [](char*) { return PadSpaces(nullptr, 10); }},
    {"PadSpaces(-5)", [](char* b) { b[0] = '\0'; return PadSpaces(b, -5); }},
    {"WriteString(1, null)", [](char*) { WriteString(1, nullptr); return 0; }},
    {"WriteString(2)", [](char*) { WriteString(2, "stray"); return 0; }},
    {"WriteString(-1)", [](char*) { WriteString(-1, "stray"); return 0; }},
    {"WriteCrLf(7)", [](char*) { WriteCrLf(7); return 0; }},
    {"WriteCrLf(INT32_MIN)", [](char*) { WriteCrLf(INT32_MIN); return 0; }},
};

// Every call gets a full buffer: 255 x's and an ending zero. A call that should have cleared the
// buffer and did not would leave a CLen of 255 instead of 0.
void CallEachOutOfOrder(const char* state) {
    for (const MisuseCall& c : kMisuseCalls) {
        char buffer[ZorvikBufferSize];
        std::memset(buffer, 'x', sizeof buffer);
        buffer[ZorvikBufferSize - 1] = '\0';
        EXPECT_EQ(0, c.call(buffer)) << c.what << " " << state;
    }
}

TEST(Misuse, EveryFunctionOutOfOrderAnswersNothing) {
    // Before any run, walks and lookups find nothing, and sorting, rewinding and cleanup all do
    // nothing.
    CallEachOutOfOrder("before any run");
    EXPECT_EQ(0, LoadInstance());
    EXPECT_EQ(0, GetNetCount());
    SortNets();
    RewindInstanceFile();
    EXPECT_EQ(0, NetDLLCleanup());

    {
        // A design whose only net has no pins, and one component.
        LibraryRun run(R"({"components":[{"reference":"R1"}],"nets":[{"name":"A"}]})");
        ASSERT_EQ(0, run.result());
        CallEachOutOfOrder("with nothing current");
        EXPECT_EQ(1, GetNetCount());
        MakeNetCurrent(0);
        // The only net has no pins, so the first pin is already past the end, and so is the next.
        EXPECT_EQ(0, FirstNetPin());
        EXPECT_EQ(0, NextNetPin());
        CallEachOutOfOrder("past a net's pins");
        SortNets();
        EXPECT_EQ(1, LoadInstance());
        EXPECT_EQ(0, LoadInstance());
        CallEachOutOfOrder("past the last component");
        RewindInstanceFile();
        // Written after all the stray writes of the earlier rounds, including those to stream 1
        // with bad symbols. The file must hold only this text.
        WriteString(1, "only this");
        ASSERT_EQ(0, NetDLLCleanup());
        // Every stray write went nowhere.
        EXPECT_EQ("only this", ReadFileOr(run.output(), "(none)"));
        CallEachOutOfOrder("after the end");
        // Cleanup a second time is harmless and returns 0, as is the third call from the run's
        // destructor.
        EXPECT_EQ(0, NetDLLCleanup());
    }
    {
        // A "nets" value that is not a list makes the start fail with a nonzero result.
        LibraryRun failed(R"({"nets": 5})");
        ASSERT_NE(0, failed.result());
        CallEachOutOfOrder("after a failed start");
        EXPECT_EQ(0, GetNetCount());
        // A failed start writes no netlist, even after the cleanup that follows it.
        EXPECT_FALSE(std::filesystem::exists(failed.output()));
    }
}

}  // namespace
