// The netlist reader: a scanner over the file's lines, one function for each
// kind of record. The writers never escape a text, so a quoted text ends
// where its closing separator is found; where a text holds a separator
// itself, the reader takes the first place that leaves the rest of the line
// readable and notes that the split was a choice.
#include "compare/netlist_reader.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "run/text/escaped_text.h"
#include "run/format/netlist_words.h"
#include "run/text/source_fault.h"
#include "run/text/text_start.h"

namespace compare {

bool IsUnnamedNetName(std::string_view name) {
    if (name.size() <= NumberedNetMark.size() || !name.starts_with(NumberedNetMark)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(NumberedNetMark.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

using namespace std::string_view_literals;

// The format's words (run/format/netlist_words.h) under the reader's names.
constexpr std::string_view kIdentification = IdentificationLine;
constexpr std::string_view kComponentBanner = ComponentListBanner;
constexpr std::string_view kBlockBanner = BlockDefinitionsBanner;
constexpr std::string_view kNetBanner = NetlistBanner;
constexpr std::string_view kEndBanner = EndBanner;
constexpr std::string_view kOptionOpener = OptionOpener;
constexpr std::string_view kOptionCloser = OptionCloser;
constexpr std::string_view kPinsAfterOptions = PinsAfterOptions;  // the pin indent, then " : "
// How a component record's reference ends: before an attribute group, and
// without one.
constexpr std::string_view kReferenceBeforeGroup = Joined<TextQuote, Blank, ContinuationMark>;
constexpr std::string_view kReferenceEnd = Joined<TextQuote, Blank>;
// A pin list's line as an editor may leave it, without the last blank.
constexpr std::string_view kPinEntryEndTrimmed = PinEntryEnd.substr(0, 1);
static_assert(PinEntryEnd.size() == 2);
constexpr std::string_view kNetPinsSeparatorTrimmed = NetPinsSeparator.substr(0, 2);
// The separator as it stands before a net's first pin entry.
constexpr std::string_view kFirstPinAfterName = Joined<NetPinsSeparator, TextQuote>;
// An attribute group's line that goes on after a quoted value.
constexpr std::string_view kQuoteBeforeMark = Joined<TextQuote, ContinuationMark>;
// The one-byte words, as the scans compare them.
constexpr char kQuoteChar = TextQuote.front();
constexpr char kAssignChar = AttributeAssign.front();
constexpr char kCommaChar = ItemComma.front();
// The colon that ends every option key as it is written.
constexpr char kKeyColon = NetOptionKeys[0].back();
constexpr int kOptionKeyCount = nNetOptionKeys + 1;  // and classclr, after class
// The class clearance key without its leading blank and its colon.
constexpr std::string_view kClassClearanceName =
    std::string_view(ClassClearanceKey).substr(Blank.size(), std::string_view(ClassClearanceKey).size() - Blank.size() - 1);

// The place of an option key (as it stands before its colon) in the
// writer's order, or -1.
int OptionKeyOrder(std::string_view key) {
    for (int n = 0; n < nNetOptionKeys; ++n) {
        const std::string_view written = NetOptionKeys[n];
        if (written.substr(0, written.size() - 1) == key) return n;
    }
    return kClassClearanceName == key ? kOptionKeyCount - 1 : -1;
}

// The place of an attribute key in the writer's order, or -1.
int AttributeKeyOrder(std::string_view key) {
    const auto it = std::find(std::begin(AttributeKeys), std::end(AttributeKeys), key);
    return it == std::end(AttributeKeys) ? -1 : static_cast<int>(it - std::begin(AttributeKeys));
}

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Whether a value holds " key:" for some option key, as a value with blanks
// may: the split before it was then a choice.
bool HoldsOptionKey(std::string_view value) {
    for (size_t space = value.find(' '); space != std::string_view::npos; space = value.find(' ', space + 1)) {
        size_t k = space + 1;
        while (k < value.size() && IsLowerLetter(value[k])) ++k;
        if (k < value.size() && value[k] == kKeyColon && OptionKeyOrder(value.substr(space + 1, k - space - 1)) >= 0) {
            return true;
        }
    }
    return false;
}

struct Line {
    std::string_view text;
    size_t number;
};

// The file's lines, split as the reader comes to them, so that a file that
// is no netlist is refused at its first lines whatever its size. A run of
// blank lines is kept as its first: the reader skips blank lines wherever
// they stand, and a file of nothing else costs nothing.
class Lines {
public:
    // Room for a line in 40 bytes at once: room not touched costs nothing,
    // and growing the array step by step copies it over.
    explicit Lines(std::string_view text) : text_(text), at_(ByteOrderMarkLength(text)) {
        lines_.reserve(text.size() / 40 + 16);
    }

    // Whether line `k` (from 0, runs of blanks counted once) exists.
    bool Has(size_t k) { return k < lines_.size() || SplitTo(k); }
    const Line& operator[](size_t k) const { return lines_[k]; }
    // The number of the file's last line, blank or not; 0 for an empty file.
    size_t LastNumber() const { return number_ - 1; }

private:
    bool SplitTo(size_t k) {
        while (lines_.size() <= k && at_ < text_.size()) SplitOne();
        return k < lines_.size();
    }
    void SplitOne() {
        size_t end = text_.find('\n', at_);
        const size_t next = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos) end = text_.size();
        size_t stop = end;
        if (stop > at_ && text_[stop - 1] == '\r') --stop;
        // A line of blanks is a blank line, as an editor shows it.
        std::string_view line = text_.substr(at_, stop - at_);
        if (IsBlankLine(line)) line = line.substr(0, 0);
        if (!line.empty() || lines_.empty() || !lines_.back().text.empty()) lines_.push_back({line, number_});
        ++number_;
        at_ = next;
    }

    std::string_view text_;
    size_t at_;  // past a byte order mark at first
    size_t number_ = 1;
    LargeVector<Line> lines_;
};

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// What stands at a place, for a message: a short quote of it.
std::string Found(std::string_view rest) {
    if (rest.empty()) return "the end of the line";
    constexpr size_t kShown = 24;
    return "'" + EscapedText(rest.substr(0, kShown)) + (rest.size() > kShown ? "...'" : "'");
}

// Reads the netlist in `text`; its faults and notes are values, which the
// caller, knowing the file's name, writes as lines. A place's line is the
// splitter's own number and its column counts bytes, as the records' widths
// do.
class Reader {
public:
    Reader(std::string_view text, Netlist& netlist) : text_(text), lines_(text), netlist_(netlist) {}

    // The fault that stopped the reading, after Run() returned false.
    SourceFault& fault() { return fault_; }
    // What the reader chose where a text held a separator, in file order.
    std::vector<SourceFault>& notes() { return notes_; }

    bool Run() {
        // Room for the records at once: a large netlist holds hundreds of
        // thousands, and growing the arrays step by step copies them over.
        // Room not touched costs nothing, so it is made for as many as the
        // file could hold: a component record takes 24 bytes at least, a
        // net record 12.
        netlist_.components.reserve(text_.size() / 24 + 1);
        netlist_.nets.reserve(text_.size() / 12 + 1);
        // Room that is not touched costs nothing: a pin entry takes at least
        // five bytes, most ten or more, and an item more than that.
        netlist_.pins.reserve(netlist_.text.size() / 10);
        netlist_.items.reserve(netlist_.text.size() / 32);
        SkipBlank();
        if (AtEnd()) return FailAtEnd("'" + std::string(kIdentification) + "'");
        const bool header = Text().starts_with(HeaderMark) && Text().find(RevisedLabel) != std::string_view::npos;
        if (header && !ReadHeader()) return false;
        if (!ExpectLine(kIdentification)) return false;
        if (!ExpectLine(kComponentBanner)) return false;
        for (SkipBlank(); !AtEnd() && Text().starts_with(ComponentWord); SkipBlank()) {
            if (!ReadComponent()) return false;
        }
        if (!AtEnd() && Text() == kBlockBanner) {
            netlist_.hasBlockSection = true;
            ++at_;
            for (SkipBlank(); !AtEnd() && Text().starts_with(BlockWord); SkipBlank()) {
                if (!ReadBlock()) return false;
            }
        }
        SkipBlank();
        if (AtEnd()) return FailAtEnd("'" + std::string(kNetBanner) + "'");
        if (Text() != kNetBanner) {
            return Fail(Current(), 0,
                        std::string(netlist_.hasBlockSection ? "a block record (.blo '...' : ...)"
                                                             : "a component record (.cmp (...) '...')") +
                            (netlist_.hasBlockSection ? "" : ", '" + std::string(kBlockBanner) + "'") +
                            " or '" + std::string(kNetBanner) + "'");
        }
        ++at_;
        for (;;) {
            SkipBlank();
            if (AtEnd()) return FailAtEnd("a net record or '" + std::string(kEndBanner) + "'");
            // A net record holds " : " after its name, so no net, whatever
            // its name, makes this line.
            if (Text() == kEndBanner) break;
            if (!ReadNet()) return false;
        }
        ++at_;
        SkipBlank();
        if (!AtEnd()) return Fail(Current(), 0, "nothing after '" + std::string(kEndBanner) + "'");
        return CheckCounts();
    }

private:
    bool AtEnd() { return !lines_.Has(at_); }
    const Line& Current() const { return lines_[at_]; }
    std::string_view Text() const { return lines_[at_].text; }
    void SkipBlank() {
        while (!AtEnd() && Text().empty()) ++at_;
    }

    // Byte `column` (from 0) of `line`.
    static TextPlace PlaceIn(const Line& line, size_t column) { return {line.number, column + 1}; }

    bool Fail(const Line& line, size_t column, const std::string& expected) {
        fault_ = {PlaceIn(line, column),
                  "expected " + expected + ", found " + Found(line.text.substr(std::min(column, line.text.size())))};
        return false;
    }
    bool FailAtEnd(const std::string& expected) {
        fault_ = {{lines_.LastNumber() + 1, 1},
                  "expected " + expected + ", found the end of the file (is the netlist cut short?)"};
        return false;
    }
    void Note(const Line& line, size_t column, const std::string& what) {
        notes_.push_back({PlaceIn(line, column), EscapedText(what)});
    }

    bool ExpectLine(std::string_view text) {
        SkipBlank();
        if (AtEnd()) return FailAtEnd("'" + std::string(text) + "'");
        if (Text() != text) return Fail(Current(), 0, "'" + std::string(text) + "'");
        ++at_;
        return true;
    }

    // The titleblock header: the title and the document number padded to 46
    // columns before their labels, five "|" lines, and the counts.
    bool ReadHeader() {
        Header& h = netlist_.header;
        h.present = true;
        if (!ReadPaddedLine(RevisedLabel, h.title, h.date)) return false;
        SkipBlank();
        if (AtEnd()) return FailAtEnd("the header's document line ('|... Revision: ...')");
        if (!ReadPaddedLine(RevisionLabel, h.document, h.revision)) return false;
        std::string_view* texts[5] = {&h.organization, &h.address[0], &h.address[1], &h.address[2], &h.address[3]};
        for (std::string_view* text : texts) {
            if (AtEnd()) return FailAtEnd("a header line starting with '|'");
            if (!Text().starts_with(HeaderMark)) return Fail(Current(), 0, "a header line starting with '|'");
            *text = Text().substr(HeaderMark.size());
            ++at_;
        }
        SkipBlank();
        if (AtEnd()) return FailAtEnd("the header's counts ('| N components, N Nets')");
        const std::string_view counts = Text();
        size_t pos = 0;
        if (!counts.starts_with(CountsOpener)) return Fail(Current(), 0, "the header's counts ('| N components, N Nets')");
        pos = CountsOpener.size();
        if (!ReadCount(counts, pos, componentCount_) || !counts.substr(pos).starts_with(ComponentsCounted)) {
            return Fail(Current(), pos, "'N components, N Nets'");
        }
        pos += ComponentsCounted.size();
        if (!ReadCount(counts, pos, netCount_) || counts.substr(pos) != NetsCounted) {
            return Fail(Current(), pos, "'N Nets' at the end of the line");
        }
        countsLine_ = Current();
        ++at_;
        return true;
    }

    bool ReadPaddedLine(std::string_view label, std::string_view& padded, std::string_view& rest) {
        const std::string_view s = Text();
        if (!s.starts_with(HeaderMark)) return Fail(Current(), 0, "a header line starting with '|'");
        // The writer pads the text after the mark, so the label stands at
        // nHeaderLabelAt or later; a hand-edited line may have lost the
        // padding.
        size_t at = s.find(label, nHeaderLabelAt);
        if (at == std::string_view::npos) at = s.find(label, HeaderMark.size());
        if (at == std::string_view::npos) {
            return Fail(Current(), std::min(nHeaderLabelAt, s.size()), "'" + std::string(label) + "' after the text");
        }
        if (s.find(label, at + 1) != std::string_view::npos) {
            Note(Current(), at, "'" + std::string(label) + "' stands more than once; read the first as the label");
        }
        padded = TrimRight(s.substr(HeaderMark.size(), at - HeaderMark.size()));
        rest = s.substr(at + label.size());
        ++at_;
        return true;
    }

    static bool ReadCount(std::string_view s, size_t& pos, size_t& count) {
        const char* begin = s.data() + pos;
        const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), count);
        if (ec != std::errc() || end == begin) return false;
        pos += static_cast<size_t>(end - begin);
        return true;
    }

    bool CheckCounts() {
        if (!netlist_.header.present) return true;
        if (componentCount_ != netlist_.components.size()) {
            return Fail(countsLine_, CountsOpener.size(),
                        std::to_string(netlist_.components.size()) + " components as the file holds");
        }
        if (netCount_ != netlist_.nets.size()) {
            const size_t column = countsLine_.text.find(ComponentsCounted) + ComponentsCounted.size();
            return Fail(countsLine_, column, std::to_string(netlist_.nets.size()) + " Nets as the file holds");
        }
        return true;
    }

    // Takes a quoted text from `pos` up to the first `closer`, which follows
    // it on the same line; `pos` moves past the closer.
    bool TakeUntil(const Line& line, size_t& pos, std::string_view closer, std::string_view& value) {
        const size_t end = line.text.find(closer, pos);
        if (end == std::string_view::npos) return Fail(line, pos, "a text closed by \"" + std::string(closer) + "\"");
        value = line.text.substr(pos, end - pos);
        if (line.text.find(closer, end + 1) != std::string_view::npos) {
            Note(line, pos, "\"" + std::string(closer) + "\" stands more than once in this record; read '" +
                                std::string(value) + "' up to the first");
        }
        pos = end + closer.size();
        return true;
    }

    // .cmp (art='...',dev='...',typ='...') 'REF' and, after a backslash, the
    // attribute group on the lines below.
    bool ReadComponent() {
        const Line& line = Current();
        const std::string_view s = line.text;
        if (!s.starts_with(ComponentOpener)) return Fail(line, 0, "'" + std::string(ComponentOpener) + "'");
        Component c;
        std::string_view article, device, type;
        size_t pos = ComponentOpener.size();
        if (s.substr(pos).starts_with(ArticleOpening)) {
            pos += ArticleOpening.size();
            c.hasArticle = true;
            if (!TakeUntil(line, pos, DeviceAfterArticle, article)) return false;
            pos -= DeviceOpening.size();  // dev=' is read below
        }
        if (!s.substr(pos).starts_with(DeviceOpening)) {
            const std::string device = "\"" + std::string(DeviceOpening) + "\"";
            return Fail(line, pos, c.hasArticle ? device : "\"" + std::string(ArticleOpening) + "\" or " + device);
        }
        pos += DeviceOpening.size();
        if (!TakeUntil(line, pos, TypeAfterDevice, device)) return false;
        if (!TakeUntil(line, pos, ReferenceAfterType, type)) return false;
        // The reference runs to the quote that ends the line: "' " without
        // an attribute group, "' \" before one (or a bare "'" where an
        // editor took the trailing blank).
        std::string_view tail = s.substr(pos);
        if (tail.ends_with(kReferenceBeforeGroup)) {
            c.hasAttributes = true;
            tail.remove_suffix(kReferenceBeforeGroup.size());
        } else if (tail.ends_with(kReferenceEnd)) {
            tail.remove_suffix(kReferenceEnd.size());
        } else if (tail.ends_with(TextQuote) && !tail.empty()) {
            tail.remove_suffix(TextQuote.size());
        } else {
            return Fail(line, s.size(), "the quote that closes the reference");
        }
        const std::string_view reference = tail;
        for (const std::string_view text : {article, device, type, reference}) {
            if (text.find(kQuoteChar) == std::string_view::npos) continue;
            Note(line, 0, "a quote inside a text of this component; read reference '" + std::string(reference) +
                              "', device '" + std::string(device) + "', type '" + std::string(type) + "'");
            break;
        }
        c.at = static_cast<uint32_t>((c.hasArticle ? article.data() : device.data()) - netlist_.text.data());
        c.articleSize = static_cast<uint32_t>(article.size());
        c.deviceSize = static_cast<uint32_t>(device.size());
        c.typeSize = static_cast<uint32_t>(type.size());
        c.referenceSize = static_cast<uint32_t>(reference.size());
        ++at_;
        c.attributes.first = static_cast<uint32_t>(netlist_.items.size());
        if (c.hasAttributes && !ReadAttributeGroup()) return false;
        c.attributes.count = static_cast<uint32_t>(netlist_.items.size() - c.attributes.first);
        netlist_.components.push_back(c);
        return true;
    }

    // "     (" items ")", where a line that ends in a backslash goes on in
    // the first column of the next.
    bool ReadAttributeGroup() {
        if (AtEnd()) return FailAtEnd("the attribute group ('     (...)')");
        if (!Text().starts_with(AttributeGroupOpener)) return Fail(Current(), 0, "the attribute group ('     (...)')");
        size_t start = AttributeGroupOpener.size();
        bool firstItem = true;
        int order = -1;
        for (;;) {
            const Line& line = Current();
            std::string_view body = line.text.substr(start);
            bool last = false;
            if (body.ends_with(ContinuationMark) &&
                (body.size() == ContinuationMark.size() || body.ends_with(kQuoteBeforeMark))) {
                body.remove_suffix(ContinuationMark.size());
            } else if (body.ends_with(AttributeGroupCloser)) {
                body.remove_suffix(AttributeGroupCloser.size());
                last = true;
            } else {
                return Fail(line, line.text.size(), "')' closing the attribute group, or a backslash");
            }
            if (!ReadAttributeItems(line, start, body, firstItem, order)) return false;
            ++at_;
            if (last) return true;
            if (AtEnd()) return FailAtEnd("the rest of the attribute group");
            start = 0;
        }
    }

    // Whether an item that may follow one of place `order` starts at `q`:
    // its key and opening quote, and a quote after that one to close it
    // (`lastQuote`, the line's last quote, tells without a search), so that
    // a value holding "'," is not cut where nothing could follow.
    static bool ItemStartsAt(std::string_view body, size_t q, int order, size_t lastQuote) {
        if (q < body.size() && body[q] == kQuoteChar) return q < lastQuote && AttributeKeyOrder("") > order;
        size_t k = q;
        while (k < body.size() && IsLowerLetter(body[k])) ++k;
        return k > q && k + 1 < body.size() && body[k] == kAssignChar && body[k + 1] == kQuoteChar && k + 1 < lastQuote &&
               AttributeKeyOrder(body.substr(q, k - q)) > order;
    }

    // The items of one line of an attribute group; `order` is the place of
    // the group's last item so far in the writer's order.
    bool ReadAttributeItems(const Line& line, size_t offset, std::string_view body, bool& firstItem, int& order) {
        const size_t lastQuote = body.rfind(kQuoteChar);
        size_t p = 0;
        while (p < body.size()) {
            if (!firstItem) {
                if (body[p] != kCommaChar) return Fail(line, offset + p, "',' before the next attribute");
                ++p;
            } else if (body[p] == kCommaChar) {
                // A Y value without X writes no item but makes the next one
                // take its comma.
                ++p;
            }
            std::string_view key;
            size_t k = p;
            while (k < body.size() && IsLowerLetter(body[k])) ++k;
            if (k > p) {
                if (k >= body.size() || body[k] != kAssignChar || AttributeKeyOrder(body.substr(p, k - p)) <= order) {
                    return Fail(line, offset + p, "an attribute in the writer's order (x=, y=, lay=, dir=, a quoted mirror value, hei=, lam=, roo=, kin=, mwa=, comp=, alt=)");
                }
                key = body.substr(p, k - p);
                p = k + 1;
            }
            if (p >= body.size() || body[p] != kQuoteChar) return Fail(line, offset + p, "a quoted attribute value");
            if (key.empty() && AttributeKeyOrder("") <= order) {
                return Fail(line, offset + p, "an attribute in the writer's order");
            }
            order = AttributeKeyOrder(key);
            // The value ends at the first quote that ends the line or is
            // followed by a comma and another item.
            size_t q = p + 1;
            for (;; ++q) {
                q = body.find(kQuoteChar, q);
                if (q == std::string_view::npos) return Fail(line, offset + body.size(), "the quote that closes the value");
                if (q + 1 == body.size() || (body[q + 1] == kCommaChar && ItemStartsAt(body, q + 2, order, lastQuote))) break;
            }
            const std::string_view value = body.substr(p + 1, q - p - 1);
            if (value.find(kQuoteChar) != std::string_view::npos) {
                Note(line, offset + p, "a quote inside an attribute value; read '" + std::string(value) + "'");
            }
            netlist_.items.push_back({netlist_.refer(key), netlist_.refer(value)});
            firstItem = false;
            p = q + 1;
        }
        return true;
    }

    // .blo 'BLOCK' : 'R1' 'R2' ..., going on after "  \" on lines indented
    // by 12 blanks.
    bool ReadBlock() {
        const Line& first = Current();
        if (!first.text.starts_with(BlockNameOpening)) return Fail(first, 0, "\"" + std::string(BlockNameOpening) + "\"");
        Block b;
        size_t pos = BlockNameOpening.size();
        if (!TakeUntil(first, pos, ReferencesAfterBlock, b.name)) return false;
        size_t start = pos;
        for (;;) {
            const Line& line = Current();
            std::string_view body = line.text.substr(start);
            bool last = true;
            if (body.ends_with(BlockContinuation)) {
                body.remove_suffix(BlockContinuation.size());
                last = false;
            }
            size_t p = 0;
            while (p < body.size()) {
                if (body[p] == ' ') {
                    ++p;
                    continue;
                }
                if (body[p] != kQuoteChar) return Fail(line, start + p, "a quoted reference");
                size_t q = p + 1;
                for (;; ++q) {
                    q = body.find(kQuoteChar, q);
                    if (q == std::string_view::npos) return Fail(line, start + body.size(), "the quote that closes the reference");
                    if (q + 1 == body.size() || (body[q + 1] == ' ' && (q + 2 == body.size() || body[q + 2] == kQuoteChar))) break;
                }
                b.references.push_back(body.substr(p + 1, q - p - 1));
                p = q + 1;
            }
            ++at_;
            if (last) break;
            if (AtEnd()) return FailAtEnd("the rest of the block record");
            if (!Text().starts_with(BlockIndent)) return Fail(Current(), 0, std::to_string(BlockIndent.size()) + " blanks going on with the block record");
            start = BlockIndent.size();
        }
        if (b.references.empty()) return Fail(first, pos, "at least one quoted reference");
        netlist_.blocks.push_back(std::move(b));
        return true;
    }

    // NAME [ (option='...') \ / "       : "] : pins, five to a line.
    bool ReadNet() {
        const size_t first = at_;
        size_t last = first;
        while (lines_[last].text.ends_with(ContinuationMark)) {
            if (!lines_.Has(last + 1)) {
                at_ = last + 1;
                return FailAtEnd("the rest of the net record after the backslash");
            }
            ++last;
        }
        // The option string ends with "') \" on the line before the one that
        // starts with six blanks and " : ".
        size_t pinsLine = first;
        for (size_t k = first + 1; k <= last; ++k) {
            if (lines_[k].text.starts_with(kPinsAfterOptions) && lines_[k - 1].text.ends_with(kOptionCloser)) {
                pinsLine = k;
                break;
            }
        }
        Net net;
        const Line& head = lines_[first];
        size_t pinsStart = 0;
        if (pinsLine != first) {
            const size_t opener = head.text.find(kOptionOpener);
            if (opener == std::string_view::npos) return Fail(head, 0, "the net name and \" (option='\"");
            net.name = netlist_.refer(head.text.substr(0, opener));
            if (head.text.find(kOptionOpener, opener + 1) != std::string_view::npos) {
                Note(head, opener, "\" (option='\" stands more than once; read the net name as '" +
                                       std::string(head.text.substr(0, opener)) + "'");
            }
            net.hasOptions = true;
            net.options.first = static_cast<uint32_t>(netlist_.items.size());
            if (!ReadOptions(first, pinsLine, opener + kOptionOpener.size())) return false;
            net.options.count = static_cast<uint32_t>(netlist_.items.size() - net.options.first);
            pinsStart = kPinsAfterOptions.size();
        } else {
            // The name ends at the " : " that the first pin entry or the end
            // of the line follows; a pin list ends in "; " (or ";", where an
            // editor took the blank), before the backslash of a line that
            // goes on, so a " : '" inside the name is passed over.
            const std::string_view s = head.text;
            const std::string_view tail = first < last ? s.substr(0, s.size() - ContinuationMark.size()) : s;
            const bool pinListEnds = tail.ends_with(PinEntryEnd) || tail.ends_with(kPinEntryEndTrimmed);
            size_t at = 0;
            for (;; ++at) {
                at = s.find(NetPinsSeparator, at);
                if (at == std::string_view::npos) {
                    if (s.ends_with(kNetPinsSeparatorTrimmed)) {  // an editor took the blank of a net without pins
                        at = s.size() - kNetPinsSeparatorTrimmed.size();
                        break;
                    }
                    // No pin entry follows any " : ": the first is the one,
                    // and the pin list says what is wrong with it.
                    at = s.find(NetPinsSeparator);
                    if (at == std::string_view::npos) return Fail(head, s.size(), "\" : \" after the net name");
                    break;
                }
                const size_t pinsAt = at + NetPinsSeparator.size();
                if (pinsAt == s.size() || (s[pinsAt] == kQuoteChar && pinListEnds)) break;
            }
            if (s.find(kFirstPinAfterName, at + 1) != std::string_view::npos || s.find(NetPinsSeparator) < at) {
                Note(head, at, "\" : '\" stands more than once; read the net name as '" + std::string(s.substr(0, at)) + "'");
            }
            net.name = netlist_.refer(s.substr(0, at));
            pinsStart = std::min(at + NetPinsSeparator.size(), s.size());
        }
        net.pins.first = static_cast<uint32_t>(netlist_.pins.size());
        for (size_t k = pinsLine; k <= last; ++k) {
            const Line& line = lines_[k];
            if (k > pinsLine && !line.text.starts_with(PinIndent)) {
                return Fail(line, 0, "six blanks going on with the pin list");
            }
            const size_t start = k > pinsLine ? PinIndent.size() : pinsStart;
            std::string_view body = line.text.substr(start);
            if (k < last) body.remove_suffix(ContinuationMark.size());
            const size_t before = netlist_.pins.size();
            if (!ReadPins(line, start, body)) return false;
            if (k < last && netlist_.pins.size() - before != static_cast<size_t>(nPinsPerLine) && noteCountOnce_) {
                noteCountOnce_ = false;
                Note(line, start, "a line of this pin list holds " + std::to_string(netlist_.pins.size() - before) +
                                      " entries where the writer puts " + std::to_string(nPinsPerLine) +
                                      "; a text may hold \"; '\"");
            }
        }
        net.pins.count = static_cast<uint32_t>(netlist_.pins.size() - net.pins.first);
        at_ = last + 1;
        netlist_.nets.push_back(net);
        return true;
    }

    bool ReadPins(const Line& line, size_t offset, std::string_view body) {
        // The last quote and blank of the line: an entry can start only at
        // a quote before it, which its reference would close.
        const size_t lastReferenceEnd = body.rfind(PinAfterReference);
        size_t p = 0;
        while (p < body.size()) {
            if (body[p] != kQuoteChar) return Fail(line, offset + p, "a pin entry ('REF' PIN; )");
            const size_t r = body.find(PinAfterReference, p + 1);
            if (r == std::string_view::npos) return Fail(line, offset + p, "a quoted reference and a blank");
            // The pin runs to the first "; " that the end of the line or the
            // quote of an entry that can follow follows; an editor may have
            // taken the last blank.
            const size_t pinAt = r + PinAfterReference.size();
            size_t e = pinAt;
            for (;; ++e) {
                e = body.find(kPinEntryEndTrimmed.front(), e);
                if (e == std::string_view::npos) return Fail(line, offset + body.size(), "'; ' after the pin");
                if (e + 1 == body.size()) break;
                const size_t next = e + PinEntryEnd.size();
                if (body[e + 1] == PinEntryEnd[1] &&
                    (next == body.size() || (body[next] == kQuoteChar && next < lastReferenceEnd))) {
                    break;
                }
            }
            const std::string_view reference = body.substr(p + TextQuote.size(), r - p - TextQuote.size());
            const std::string_view number = body.substr(pinAt, e - pinAt);
            if (reference.find(kQuoteChar) != std::string_view::npos || number.find(kQuoteChar) != std::string_view::npos) {
                Note(line, offset + p, "a quote inside a pin entry; read reference '" + std::string(reference) +
                                           "', pin '" + std::string(number) + "'");
            }
            netlist_.pins.push_back({static_cast<uint32_t>(reference.data() - netlist_.text.data()),
                                     static_cast<uint32_t>(reference.size()), static_cast<uint32_t>(number.size())});
            p = std::min(e + PinEntryEnd.size(), body.size());
        }
        return true;
    }

    // The option string from `column` of line `first` to the "') \" that
    // ends the line before `pinsLine`. A line ending in a backslash goes on
    // with the next item, which keeps its leading blank.
    bool ReadOptions(size_t first, size_t pinsLine, size_t column) {
        int order = -1;
        for (size_t k = first; k < pinsLine; ++k) {
            const Line& line = lines_[k];
            const size_t start = k == first ? column : 0;
            std::string_view body = line.text.substr(start);
            body.remove_suffix(k + 1 == pinsLine ? kOptionCloser.size() : 1);
            if (!ReadOptionItems(line, start, body, order)) return false;
        }
        return true;
    }

    // The key at `p` ("lay" of "lay:3"), when it is one the writer uses at or
    // after `order` in its order.
    static int KeyAt(std::string_view body, size_t p, int order, size_t& keyEnd) {
        size_t k = p;
        while (k < body.size() && IsLowerLetter(body[k])) ++k;
        if (k == p || k >= body.size() || body[k] != kKeyColon) return -1;
        const int n = OptionKeyOrder(body.substr(p, k - p));
        if (n < 0 || n < order || (n == order && body.substr(p, k - p) != kClassClearanceName)) return -1;
        keyEnd = k;
        return n;
    }

    bool ReadOptionItems(const Line& line, size_t offset, std::string_view body, int& order) {
        size_t p = 0;
        if (!body.empty() && body[0] == ' ') p = 1;
        while (p < body.size()) {
            size_t keyEnd = 0;
            const int n = KeyAt(body, p, order, keyEnd);
            if (n < 0) return Fail(line, offset + p, "a net option (key:value) in the writer's order");
            const std::string_view key = body.substr(p, keyEnd - p);
            order = n;
            // The value runs to the next " key:" that may follow it.
            size_t v = keyEnd + 1;
            size_t end = v;
            size_t nextKeyEnd = 0;
            for (;; ++end) {
                end = body.find(' ', end);
                if (end == std::string_view::npos) {
                    end = body.size();
                    break;
                }
                if (KeyAt(body, end + 1, order, nextKeyEnd) >= 0) break;
            }
            const std::string_view value = body.substr(v, end - v);
            if (HoldsOptionKey(value)) {
                Note(line, offset + v, "a value holds what reads as another option; read " + std::string(key) +
                                           " as '" + std::string(value) + "'");
            }
            netlist_.items.push_back({netlist_.refer(key), netlist_.refer(value)});
            p = end + 1;
        }
        return true;
    }

    std::string_view text_;
    Lines lines_;
    Netlist& netlist_;
    SourceFault fault_;
    std::vector<SourceFault> notes_;
    size_t at_ = 0;
    size_t componentCount_ = 0;
    size_t netCount_ = 0;
    Line countsLine_{};
    bool noteCountOnce_ = true;
};

// Reads the bytes already in `netlist.text`.
bool ReadText(const std::string& path, Netlist& netlist, std::string& error) {
    // A record's texts are placed by 32-bit offsets.
    if (netlist.text.size() > UINT32_MAX) {
        error = path + ": the netlist is larger than 4 GB, which diff cannot read";
        netlist = Netlist{};
        return false;
    }
    Reader reader(std::string_view(netlist.text.data(), netlist.text.size()), netlist);
    if (!reader.Run()) {
        error = FaultLine(path, reader.fault());
        netlist = Netlist{};
        return false;
    }
    for (const SourceFault& note : reader.notes()) netlist.ambiguities.push_back(FaultLine(path, note));
    // The arrays had room for as many records as the file could hold.
    ReleaseUnusedRoom(netlist.text);
    ReleaseUnusedRoom(netlist.components);
    ReleaseUnusedRoom(netlist.nets);
    ReleaseUnusedRoom(netlist.pins);
    ReleaseUnusedRoom(netlist.items);
    return true;
}

}  // namespace

bool ReadNetlist(const std::string& path, std::string_view text, Netlist& netlist, std::string& error) {
    netlist = Netlist{};
    netlist.text.assign(text.begin(), text.end());
    return ReadText(path, netlist, error);
}

bool ReadNetlistText(const std::string& path, Netlist& netlist, std::string& error) {
    return ReadText(path, netlist, error);
}

bool ReadNetlistFile(const std::string& path, Netlist& netlist, std::string& error, const std::string& shownAs) {
    netlist = Netlist{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the netlist";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    netlist.text.resize(size > 0 ? static_cast<size_t>(size) : 0);
    in.read(netlist.text.data(), static_cast<std::streamsize>(netlist.text.size()));
    if (!in) {
        netlist = Netlist{};
        error = path + ": cannot read the netlist";
        return false;
    }
    return ReadText(shownAs.empty() ? path : shownAs, netlist, error);
}

}  // namespace compare
