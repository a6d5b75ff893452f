// Every golden design cut at every byte: the message must place the fault
// at the end of the cut file, where the grammar first breaks, and never
// at 1:1 once the first line is complete. (Only a UTF-8 character cut in two
// is placed at its first byte, which is where the bad bytes start.)
#include <gtest/gtest.h>

#include <string>

#include "test_files.h"
#include "zorvik/session/design_reader.h"

namespace fs = std::filesystem;

namespace {

// Line and column of `offset`, counted as a person's editor does: LF, CR LF
// and CR each end a line, a column is a UTF-8 character, and a byte order
// mark is no column.
std::string PlaceOf(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 && offset >= 3 ? 3 : 0;
    for (; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < offset && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Where a UTF-8 character cut at the end of `text` starts, or its size.
size_t CutCharacterStart(const std::string& text) {
    size_t i = text.size();
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) --i;
    if (i == 0) return text.size();
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.size() - (i - 1) < length ? i - 1 : text.size();
}

bool OnlyBlanks(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

void CheckEveryCut(const fs::path& source) {
    const std::string whole = ReadFileOr(source, "");
    ASSERT_FALSE(whole.empty()) << source;
    const TempDir dir;
    const fs::path cutPath = dir.path() / "cut";
    const std::string prefix = cutPath.string() + ":";
    const size_t firstLineEnd = whole.find_first_of("\r\n");
    // Every byte of the small designs, which hold every kind of record; a
    // design of real size (the KiCad project case, 80 KB) is cut at its
    // first 16 KB byte by byte and at every 61st byte after that, which still
    // lands in every kind of token, since reading each cut costs its length.
    constexpr size_t kEveryByteUpTo = 16 << 10;
    constexpr size_t kStrideAfter = 61;
    for (size_t size = 0; size < whole.size(); size += size < kEveryByteUpTo ? 1 : kStrideAfter) {
        const std::string cut = whole.substr(0, size);
        // A new file each time: rewriting one in place makes some file
        // systems write it to disk on every close.
        fs::remove(cutPath);
        WriteFile(cutPath, cut);
        zorvik::Design design;
        std::string error;
        if (zorvik::ReadDesign(cutPath.string(), design, error)) {
            // Only blanks after the design's end may be cut away.
            EXPECT_TRUE(OnlyBlanks(std::string_view(whole).substr(size))) << source << " cut at " << size;
            continue;
        }
        if (OnlyBlanks(cut)) {
            EXPECT_EQ(prefix.substr(0, prefix.size() - 1) + ": the design file is empty", error);
            continue;
        }
        ASSERT_EQ(0u, error.rfind(prefix, 0)) << error;
        const std::string place = error.substr(prefix.size(), error.find(": ", prefix.size()) - prefix.size());
        const std::string end = PlaceOf(cut, cut.size());
        const std::string cutCharacter = PlaceOf(cut, CutCharacterStart(cut));
        EXPECT_TRUE(place == end || place == cutCharacter)
            << source << " cut at byte " << size << ": " << error << " (the end is at " << end << ")";
        if (firstLineEnd != std::string::npos && size > firstLineEnd + 1) {
            EXPECT_NE("1:1", place) << source << " cut at byte " << size << ": " << error;
        }
    }
}

TEST(Truncation, EveryGoldenDesignIsPlacedAtItsCut) {
    size_t designs = 0;
    for (const auto& entry : fs::directory_iterator(TARVEX_GOLDEN_DIR)) {
        const fs::path design = entry.path() / "design.json";
        if (!fs::exists(design)) continue;
        SCOPED_TRACE(design.string());
        CheckEveryCut(design);
        ++designs;
    }
    // The goldens hold all three forms.
    EXPECT_GE(designs, 3u);
}

}  // namespace
