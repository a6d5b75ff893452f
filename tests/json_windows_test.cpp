// A large JSON design is read a window at a time; the design it gives, and
// the fault it finds in a broken file, must be those of reading it whole.
// Each design of the table is read whole and then cut after every element
// (windows of one byte) and every few, and so is every file made from it by
// cutting it short, or by doubling or dropping one of its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_records.h"
#include "test_files.h"

namespace {

const std::vector<std::string> kDesigns = {
    R"({"components": [{}, {}, {"reference": "R1", "device": "10k"}, {}], "nets": []})",
    R"({"titleblock": {"title": "T"}, "components": [{"reference": "R\"[1,2]", "properties": {"a,b": "]"}},)"
    R"( {"reference": "U\\", "device": "x\u005D"}, {"reference": "C3"}],)"
    R"( "nets": [{"name": "A", "pins": [{"reference": "R1", "number": "1"}, {"reference": "U1", "number": "2"}]},)"
    R"( {"kind": "N", "number": 4, "pins": []}, {"name": "B,]", "properties": {"Class": "P"}}]})",
    "{\"nets\" : [ {\"name\":\"A\"} ,\n\t{\"name\":\"B\"}\r\n, {\"name\":\"C\"} ] ,\"components\":[{}]}",
    R"({"components": [{"reference": "R1"}, {"reference": "R1"},], "nets": [{"name": 5}]})",
    R"({"components": [, {"reference": "R1"}], "unknown": [1, 2, 3]})",
    R"({"components": [{"reference": "R1"} {"reference": "R2"}], "nets": [[], {}]})",
    R"({"components": {"reference": "R1"}, "nets": [{"name": "A"}, {"name": "B"}]} trailing)",
};

TEST(JsonWindows, ReadsAsTheWholeFileDoes) {
    const TempDir dir;
    const std::string path = (dir.path() / "design.json").string();
    int files = 0;
    for (const std::string& design : kDesigns) {
        std::vector<std::string> variants = {design};
        for (size_t at = 0; at < design.size(); ++at) {
            variants.push_back(design.substr(0, at));
            variants.push_back(design.substr(0, at) + design.substr(at + 1));
            variants.push_back(design.substr(0, at + 1) + design.substr(at));
        }
        for (const std::string& text : variants) {
            WriteFile(path, text);
            const std::string whole = JsonRecords(path, kWhole);
            for (const size_t window : {1, 3, 20}) {
                ASSERT_EQ(whole, JsonRecords(path, Windows(window))) << "windows of " << window << " bytes:\n" << text;
            }
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

// A design whose arrays are cut reads to the records it holds, so the check
// above compares windows that were there.
TEST(JsonWindows, CutsTheDesignsArrays) {
    const std::string& design = kDesigns[1];
    const std::vector<zorvik::CutArray> arrays = zorvik::FindCutArrays(design, 0, 1);
    ASSERT_EQ(2u, arrays.size());
    EXPECT_EQ('[', design[arrays[0].open]);
    EXPECT_EQ(2u, arrays[0].cuts.size());
    EXPECT_EQ(2u, arrays[1].cuts.size());
    for (const size_t cut : arrays[1].cuts) EXPECT_EQ(',', design[cut]);
}

}  // namespace
