#include "json_windows.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvik {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks the brackets, braces and commas outside texts, in order, keeping
// the depth and the cuts. A byte's meaning depends only on whether it
// stands inside a text, so blocks of 64 bytes without a backslash are
// classified at once, their quotes' parity giving what lies inside.
class Scan {
public:
    Scan(std::string_view text, size_t windowBytes) : p_(text.data()), size_(text.size()), window_(windowBytes) {}

    // False when the brackets do not balance or a text is not closed.
    bool run(size_t from) {
        size_t i = from;
#if defined(__SSE2__)
        for (; i + 64 <= size_ && !done_; i += 64) {
            if (!block(i)) return false;
        }
#endif
        for (; i < size_ && !done_; ++i) {
            if (!byte(i)) return false;
        }
        return done_ && !inText_;
    }

    std::vector<CutArray> arrays;

private:
    bool byte(size_t i) {
        const char c = p_[i];
        if (escaped_) {
            escaped_ = false;
            return true;
        }
        if (inText_) {
            if (c == '\\') escaped_ = true;
            if (c == '"') inText_ = false;
            return true;
        }
        if (c == '"') {
            inText_ = true;
            return true;
        }
        if (c == '{' || c == '[' || c == '}' || c == ']' || c == ',') return structural(i, c);
        return true;
    }

#if defined(__SSE2__)
    // Of 64 bytes, a bit each: backslashes, quotes, and the brackets,
    // braces and commas.
    struct Masks {
        uint64_t backslash = 0, quote = 0, marks = 0;
    };
    static Masks Classify(const char* at) {
        Masks m;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
            const auto bits = [&](char c) {
                return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))))}
                       << (16 * k);
            };
            m.backslash |= bits('\\');
            m.quote |= bits('"');
            // '[' and ']' differ from '{' and '}' in bit 5 only.
            const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
            const auto foldedBits = [&](char c) {
                return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8(c))))}
                       << (16 * k);
            };
            m.marks |= foldedBits('{') | foldedBits('}') | bits(',');
        }
        return m;
    }

    bool block(size_t at) {
        const char* b = p_ + at;
        const Masks m = Classify(b);
        if (escaped_ || m.backslash != 0) {
            for (size_t i = at; i < at + 64 && !done_; ++i) {
                if (!byte(i)) return false;
            }
            return true;
        }
        // Bit k: the quotes up to byte k are odd in number, counted from a
        // text's start; a closing quote is outside.
        uint64_t inside = m.quote;
        inside ^= inside << 1;
        inside ^= inside << 2;
        inside ^= inside << 4;
        inside ^= inside << 8;
        inside ^= inside << 16;
        inside ^= inside << 32;
        if (inText_) inside = ~inside;
        inText_ = (inside >> 63) != 0;
        uint64_t marks = m.marks & ~inside;
        while (marks != 0 && !done_) {
            const int k = __builtin_ctzll(marks);
            marks &= marks - 1;
            if (!structural(at + k, b[k])) return false;
        }
        return true;
    }
#endif

    // Depth 1 is the design object, 2 a value it holds directly.
    bool structural(size_t i, char c) {
        if (c == '{' || c == '[') {
            ++depth_;
            if (depth_ == 2 && c == '[') {
                inArray_ = true;
                current_ = CutArray{i, 0, {}};
                windowStart_ = i;
            }
        } else if (c == '}' || c == ']') {
            if (depth_ == 0) return false;
            if (depth_ == 2 && inArray_) {
                if (c != ']') return false;
                inArray_ = false;
                current_.close = i;
                if (!current_.cuts.empty()) arrays.push_back(std::move(current_));
            }
            if (--depth_ == 0) done_ = true;
        } else if (depth_ == 2 && inArray_ && i - windowStart_ >= window_ && ElementsAround(i)) {
            current_.cuts.push_back(i);
            windowStart_ = i;
        }
        return true;
    }

    // Whether the comma at `i` has an element before and after it.
    bool ElementsAround(size_t i) const {
        size_t before = i;
        while (before > 0 && IsBlank(p_[before - 1])) --before;
        size_t after = i + 1;
        while (after < size_ && IsBlank(p_[after])) ++after;
        return before > 0 && p_[before - 1] != '[' && p_[before - 1] != ',' && after < size_ && p_[after] != ']' &&
               p_[after] != ',';
    }

    const char* p_;
    size_t size_;
    size_t window_;
    bool inText_ = false;
    bool escaped_ = false;  // the next byte is escaped
    bool done_ = false;     // the design object has ended
    uint32_t depth_ = 0;
    bool inArray_ = false;  // within an array at depth 2
    CutArray current_;
    size_t windowStart_ = 0;  // the bracket or comma the open window starts at
};

}  // namespace

std::vector<CutArray> FindCutArrays(std::string_view text, size_t start, size_t windowBytes) {
    size_t i = start;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || text[i] != '{') return {};
    Scan scan(text, windowBytes);
    if (!scan.run(i)) return {};
    return std::move(scan.arrays);
}

}  // namespace zorvik
