// KiCad's XML netlist: <export version="E"> with <design>, <components> and
// <nets>, read in one pass with no tree. A small cursor walks the markup
// (the next start tag, end tag or run of text of the open element) and holds
// the file to XML's rules as it goes, stopping at the first fault with its
// place and words: markup that breaks, a character reference to a character
// XML does not allow, a '<' in an attribute value, an attribute given twice,
// text or a second element beside the root. A file whose root is another
// element is read to its end for faults of the markup first, and then named
// as no netlist.
//
// Each kind of record is read by one function that knows which elements and
// attributes it holds and hands their texts straight to the record; the
// elements that mean nothing here are only checked. Where a record holds an
// element of a name twice, the first counts, as in the s-expression form.
//
// What it reads from a well-formed file it reads as XML defines it: the
// five named references and the numbered ones undone (any other "&name;"
// stays as written), line ends made LF, and in an attribute value each tab
// and line end a blank. An element's text is its first run of character
// data that is not white space alone, or its first CDATA section; comments
// and processing instructions end a run and are otherwise passed over.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "kicad_netlist.h"
#include "run/text/escaped_text.h"
#include "run/text/source_fault.h"
#include "run/text/text_start.h"
#include "xml_references.h"

namespace zorvik {
namespace {
constexpr size_t kNone = std::string_view::npos;

// Bytes by what they may be: XML's white space, the first byte of a name,
// a byte of a name; and what an attribute's value must stop at (its quotes,
// '<', a reference, the white space it turns into blanks).
constexpr uint8_t kSpace = 1, kNameStart = 2, kNameByte = 4, kInValue = 8;
constexpr auto kKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (unsigned char c : {' ', '\t', '\n', '\r'}) kinds[c] = kSpace;
    for (unsigned char c : {'"', '\'', '<', '&', '\t', '\n', '\r'}) kinds[c] |= kInValue;
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        if (start) kinds[c] = kNameStart | kNameByte;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') kinds[c] |= kNameByte;
    }
    return kinds;
}();
bool IsSpace(char c) { return kKinds[static_cast<unsigned char>(c)] & kSpace; }
bool IsNameStart(char c) { return kKinds[static_cast<unsigned char>(c)] & kNameStart; }
bool IsNameByte(char c) { return kKinds[static_cast<unsigned char>(c)] & kNameByte; }

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The named reference at the start of `s` ("&amp;"): its length and the
// character it stands for; 0 when it is none of XML's five.
size_t NamedReference(std::string_view s, char& c) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, plain] : kNamed) {
        if (s.starts_with(name)) {
            c = plain;
            return name.size();
        }
    }
    return 0;
}

// Names are short and mostly differ in their first byte.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

struct Attribute {
    std::string_view name;  // in the file
    uint32_t start = 0, end = 0;  // the value, inside its quotes
    bool plain = false;  // nothing in it changes when it is read: no reference, tab or line end
};

// A start tag as the cursor read it.
struct Tag {
    std::string_view name;
    size_t nameAt = 0;   // its name, just past its '<'
    bool empty = false;  // "<name/>": it has no content and no end tag
};

// A run of an element's text: [start, end) as it stands in the file.
struct Run {
    size_t start = 0, end = 0;
    bool cdata = false;  // a CDATA section's content
};

// The markup of the file in its order, and the faults of its grammar. It
// knows nothing of what an element means, but for the name the root must
// have: a document of another root is read for its markup only.
class Cursor {
public:
    Cursor(std::string_view text, std::string_view root) : s_(text), root_(root) { pos_ = ByteOrderMarkLength(s_); }

    enum class Item { Element, Close, Text, End };

    // The next item of the open element, or beside the root: a start tag
    // (tag()), the end tag of the open element, a run of text (run()) when
    // `text` is wanted, or the end of the file; comments, instructions and
    // the document type are passed over, and text that is not wanted, or
    // stands beside the root, is only checked.
    bool next(Item& item, bool text = false);
    const Tag& tag() const { return tag_; }
    const Run& run() const { return run_; }
    // The attribute `name` of the last start tag; null when it has none.
    const Attribute* find(std::string_view name) const {
        for (const Attribute& a : attributes_) {
            if (SameName(a.name, name)) return &a;
        }
        return nullptr;
    }

    bool expectedAtEnd(const std::string& what) { return expected(s_.size(), "end of file", what, "is the file cut short?"); }
    std::optional<SourceFault>& fault() { return fault_; }

private:
    // An element whose end tag is still to come.
    struct OpenElement {
        uint32_t nameAt = 0;  // its name, just past its '<'
        uint32_t nameSize = 0;
    };

    bool fail(size_t at, std::string words) {
        fault_ = FaultAt(s_, at, std::move(words));
        return false;
    }
    bool expected(size_t at, const std::string& found, const std::string& what, const std::string& hint = {}) {
        std::string words = "malformed XML: found " + found + ", expected " + what;
        if (!hint.empty()) words += "; " + hint;
        return fail(at, std::move(words));
    }
    std::string placeWords(size_t at) const {
        const TextPlace p = PlaceOf(s_, at);
        return std::to_string(p.line) + ":" + std::to_string(p.column);
    }
    // What stands at `at`, in words.
    std::string found(size_t at) const {
        const auto c = static_cast<unsigned char>(s_[at]);
        if (c == 0) return "a NUL byte";
        if (c < 0x20) return c == '\n' || c == '\r' ? "a line break" : "a control character";
        if (c == ' ') return "a space";
        size_t end = at + 1;
        while (end < s_.size() && end - at < 24 && (static_cast<unsigned char>(s_[end]) & 0xC0) == 0x80) ++end;
        return "'" + std::string(s_.substr(at, end - at)) + "'";
    }
    bool atEnd() const { return pos_ >= s_.size(); }
    void skipSpace() {
        while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
    }
    // Past the name at pos_.
    void skipName() {
        while (pos_ < s_.size() && IsNameByte(s_[pos_])) ++pos_;
    }
    std::string_view nameOf(const OpenElement& e) const { return s_.substr(e.nameAt, e.nameSize); }
    std::string toClose(const OpenElement& e) const {
        const std::string name(nameOf(e));
        return "'</" + name + ">' to close the <" + name + "> at " + placeWords(e.nameAt - 1);
    }
    std::string besideRoot() const {
        return rootEnded_ ? "malformed XML: text after the root element" : "malformed XML: text outside the root element";
    }

    bool reference(size_t& at);
    bool characters();
    bool skipPast(std::string_view close, size_t open, const std::string& what);
    bool instruction(size_t open);
    bool declaration(size_t open, bool& cdata);
    bool doctype(size_t open);
    bool startTag(size_t open);
    bool attributeValue(Attribute& a, size_t attributeAt);
    bool twice(std::string_view tag);
    bool endTag(size_t open);

    std::string_view s_;
    std::string_view root_;
    size_t pos_ = 0;
    std::optional<SourceFault> fault_;
    std::vector<OpenElement> open_;
    std::vector<Attribute> attributes_;
    std::unordered_map<std::string_view, size_t> names_;  // of a tag of many attributes
    Tag tag_;
    Run run_;
    bool rootSeen_ = false, rootEnded_ = false;
    bool checkTwice_ = true;  // the root is the one wanted
};

bool Cursor::next(Item& item, bool text) {
    while (pos_ < s_.size()) {
        if (s_[pos_] != '<') {
            const size_t start = pos_;
            if (!characters()) return false;
            if (!text || open_.empty()) continue;
            run_ = {start, pos_, false};
            item = Item::Text;
            return true;
        }
        const size_t open = pos_++;
        if (atEnd()) return rootEnded_ ? fail(open + 1, "malformed XML: a second root element")
                                       : expectedAtEnd("a tag name, '/', '?' or '!'");
        const char c = s_[pos_];
        if (c == '?') {
            if (!instruction(open)) return false;
            continue;
        }
        if (c == '!') {
            bool cdata = false;
            if (!declaration(open, cdata)) return false;
            if (!cdata || !text) continue;
            item = Item::Text;
            return true;
        }
        if (c == '/') {
            item = Item::Close;
            return endTag(open);
        }
        if (rootEnded_) return fail(open + 1, "malformed XML: a second root element");
        if (!IsNameStart(c)) return expected(pos_, found(pos_), "a tag name after '<'", "a '<' in text is written &lt;");
        item = Item::Element;
        return startTag(open);
    }
    if (!open_.empty()) return expectedAtEnd(toClose(open_.back()));
    item = Item::End;
    return true;
}

// The numbered reference at `at`, which must name a character XML allows;
// `at` moves past it.
bool Cursor::reference(size_t& at) {
    uint32_t code = 0;
    const size_t length = NumberedReference(s_.substr(at), code);
    if (length == 0) return fail(at, "malformed XML: a character reference is not a number ended by ';'");
    if (!XmlAllows(code)) {
        return fail(at, "malformed XML: " + std::string(s_.substr(at, length)) + " refers to a character XML does not allow");
    }
    at += length;
    return true;
}

// Character data from pos_ to the next '<', its references checked.
bool Cursor::characters() {
    const size_t start = pos_;
    size_t lt = s_.find('<', pos_);
    if (lt == kNone) lt = s_.size();
    if (open_.empty()) {
        // Beside the root stands nothing but white space.
        for (size_t i = start; i < lt;) {
            if (IsSpace(s_[i])) {
                ++i;
                continue;
            }
            if (s_.compare(i, 2, "&#") == 0 && !reference(i)) return false;
            return fail(i, besideRoot());
        }
        pos_ = lt;
        return true;
    }
    pos_ = lt;
    const std::string_view run = s_.substr(start, lt - start);
    for (size_t amp = run.find('&'); amp != kNone; amp = run.find('&', amp + 1)) {
        if (run.compare(amp, 2, "&#") == 0) {
            size_t at = start + amp;
            if (!reference(at)) return false;
        }
    }
    return true;
}

bool Cursor::skipPast(std::string_view close, size_t open, const std::string& what) {
    const size_t at = s_.find(close, pos_);
    if (at == kNone) return expectedAtEnd(what + placeWords(open));
    pos_ = at + close.size();
    return true;
}

// A processing instruction, the XML declaration among them: a name, then
// anything up to "?>".
bool Cursor::instruction(size_t open) {
    ++pos_;  // '?'
    if (atEnd()) return expectedAtEnd("'?>' to close the '<?' at " + placeWords(open));
    if (!IsNameStart(s_[pos_])) return expected(pos_, found(pos_), "a name after '<?'");
    return skipPast("?>", open, "'?>' to close the '<?' at ");
}

// "<!--", "<![CDATA[" or "<!DOCTYPE" at `open`; a CDATA section becomes
// the run of text, and sets `cdata`.
bool Cursor::declaration(size_t open, bool& cdata) {
    const std::string_view rest = s_.substr(pos_);
    if (rest.starts_with("!--")) {
        pos_ += 3;
        return skipPast("-->", open, "'-->' to close the comment at ");
    }
    if (rest.starts_with("![CDATA[")) {
        if (open_.empty()) return fail(open, besideRoot());
        const size_t start = pos_ += 8;
        if (!skipPast("]]>", open, "']]>' to close the CDATA section at ")) return false;
        run_ = {start, pos_ - 3, true};
        cdata = true;
        return true;
    }
    if (rest.starts_with("!DOCTYPE")) {
        if (!open_.empty()) return expected(open, "'<!DOCTYPE'", "no document type inside an element");
        return doctype(open);
    }
    for (const std::string_view form : {"!--", "![CDATA[", "!DOCTYPE"}) {
        if (rest.size() < form.size() && form.starts_with(rest)) return expectedAtEnd("'<" + std::string(form) + "'");
    }
    return expected(pos_ + 1, found(pos_ + 1), "'--' after '<!' to open a comment");
}

// A document type, before the root: up to the '>' that closes it, past the
// declarations, quoted texts, comments, instructions and ignored sections
// inside it.
bool Cursor::doctype(size_t open) {
    const auto cut = [&] { return expectedAtEnd("'>' to close the <!DOCTYPE at " + placeWords(open)); };
    const auto past = [&](std::string_view close, size_t from) {
        const size_t at = s_.find(close, from);
        pos_ = at == kNone ? s_.size() : at + close.size();
        return at != kNone;
    };
    size_t depth = 0;
    pos_ += 8;
    while (pos_ < s_.size()) {
        const std::string_view rest = s_.substr(pos_);
        if (rest.starts_with("<!") && !rest.starts_with("<!-")) {
            if (rest.starts_with("<![")) {
                // An ignored section, which may hold others.
                size_t inner = 0;
                pos_ += 3;
                for (;;) {
                    const size_t next = s_.find_first_of("<]", pos_);
                    if (next == kNone) return cut();
                    pos_ = next;
                    if (s_.compare(pos_, 3, "<![") == 0) {
                        pos_ += 3;
                        ++inner;
                    } else if (s_.compare(pos_, 3, "]]>") == 0) {
                        pos_ += 3;
                        if (inner-- == 0) break;
                    } else {
                        ++pos_;
                    }
                }
            } else {
                ++depth;
                pos_ += 2;
            }
        } else if (rest[0] == '"' || rest[0] == '\'') {
            if (!past(rest.substr(0, 1), pos_ + 1)) return cut();
        } else if (rest.starts_with("<?")) {
            if (!past("?>", pos_ + 2)) return cut();
        } else if (rest.starts_with("<!--")) {
            if (!past("-->", pos_ + 4)) return cut();
        } else if (rest[0] == '<') {
            return expected(pos_, found(pos_ + 1 < s_.size() ? pos_ + 1 : pos_),
                            "'!' or '?' after '<' inside the document type");
        } else if (rest[0] == '>') {
            ++pos_;
            if (depth-- == 0) return true;
        } else {
            ++pos_;
        }
    }
    return cut();
}

bool Cursor::attributeValue(Attribute& a, size_t attributeAt) {
    const char quote = s_[pos_];
    a.start = static_cast<uint32_t>(pos_ + 1);
    // One pass to the closing quote: a '<' is a fault, every character
    // reference before it is checked, and a value with nothing to change
    // when it is read is marked plain.
    bool plain = true;
    size_t i = a.start;
    for (; i < s_.size(); ++i) {
        const char c = s_[i];
        if (!(kKinds[static_cast<unsigned char>(c)] & kInValue)) continue;
        if (c == quote) break;
        if (c == '<') {
            return fail(i, "malformed XML: found '<' in the value of attribute " + std::string(a.name) +
                                "; a '<' in a value is written &lt;");
        }
        if (c == '&' && i + 1 < s_.size() && s_[i + 1] == '#') {
            size_t at = i;
            if (!reference(at)) return false;
        }
        if (c != '"' && c != '\'') plain = false;
    }
    if (i == s_.size()) {
        return expectedAtEnd("the quote that closes the value of attribute " + std::string(a.name) + " at " +
                             placeWords(attributeAt));
    }
    a.end = static_cast<uint32_t>(i);
    a.plain = plain;
    pos_ = i + 1;
    return true;
}

// Of the names given twice in the tag, the one given first, named at its
// second place.
bool Cursor::twice(std::string_view tag) {
    const size_t n = attributes_.size();
    size_t firstOfTwice = kNone, secondAt = 0;
    if (n <= 8) {
        for (size_t i = 0; i < n && firstOfTwice == kNone; ++i) {
            for (size_t k = i + 1; k < n; ++k) {
                if (SameName(attributes_[k].name, attributes_[i].name)) {
                    firstOfTwice = i;
                    secondAt = k;
                    break;
                }
            }
        }
    } else {
        names_.clear();
        for (size_t k = 0; k < n; ++k) {
            const auto [at, added] = names_.try_emplace(attributes_[k].name, k);
            if (!added && at->second < firstOfTwice) {
                firstOfTwice = at->second;
                secondAt = k;
            }
            if (!added) at->second = kNone;  // its later places change nothing
        }
    }
    if (firstOfTwice == kNone) return true;
    const Attribute& a = attributes_[secondAt];
    return fail(static_cast<size_t>(a.name.data() - s_.data()), "malformed XML: attribute \"" + std::string(a.name) + "\" given twice in <" + std::string(tag) + ">");
}

bool Cursor::startTag(size_t open) {
    const size_t nameAt = pos_;
    skipName();
    const std::string_view tag = s_.substr(nameAt, pos_ - nameAt);
    const auto closeIt = [&] { return "'>' or '/>' to close the tag <" + std::string(tag) + " at " + placeWords(open); };
    attributes_.clear();
    bool empty = false;
    for (;;) {
        const bool spaced = !atEnd() && IsSpace(s_[pos_]);
        skipSpace();
        if (atEnd()) return expectedAtEnd(spaced ? "an attribute, " + closeIt() : closeIt());
        const char c = s_[pos_];
        if (c == '>') {
            ++pos_;
            break;
        }
        if (c == '/') {
            ++pos_;
            if (atEnd()) return expectedAtEnd("'>' after '/'");
            if (s_[pos_] != '>') return expected(pos_, found(pos_), "'>' after '/'");
            ++pos_;
            empty = true;
            break;
        }
        if (!IsNameStart(c)) return expected(pos_, found(pos_), "an attribute name, " + closeIt());
        if (!spaced) return expected(pos_, found(pos_), "a space before the attribute");
        Attribute a;
        const size_t attributeAt = pos_;
        skipName();
        a.name = s_.substr(attributeAt, pos_ - attributeAt);
        const auto named = [&] { return std::string(a.name); };
        if (!atEnd() && s_[pos_] != '=') skipSpace();
        if (atEnd()) return expectedAtEnd("'=' after the attribute name " + named());
        if (s_[pos_] != '=') return expected(pos_, found(pos_), "'=' after the attribute name " + named());
        ++pos_;
        if (!atEnd() && s_[pos_] != '"' && s_[pos_] != '\'') skipSpace();
        if (atEnd()) return expectedAtEnd("the value of attribute " + named() + " in quotes");
        if (s_[pos_] != '"' && s_[pos_] != '\'') {
            return expected(pos_, found(pos_), "the value of attribute " + named() + " in quotes");
        }
        if (!attributeValue(a, attributeAt)) return false;
        attributes_.push_back(a);
    }
    if (open_.empty() && !rootSeen_) {
        rootSeen_ = true;
        checkTwice_ = tag == root_;
    }
    if (checkTwice_ && !twice(tag)) return false;
    tag_ = {tag, nameAt, empty};
    if (empty) {
        rootEnded_ = open_.empty();
    } else {
        open_.push_back({static_cast<uint32_t>(nameAt), static_cast<uint32_t>(tag.size())});
    }
    return true;
}

bool Cursor::endTag(size_t open) {
    ++pos_;  // '/'
    // As it mostly stands: the open element's name and '>'.
    if (!open_.empty()) {
        const std::string_view name = nameOf(open_.back());
        if (s_.compare(pos_, name.size(), name) == 0 && pos_ + name.size() < s_.size() && s_[pos_ + name.size()] == '>') {
            pos_ += name.size() + 1;
            open_.pop_back();
            rootEnded_ = open_.empty();
            return true;
        }
    }
    const auto expectedHere = [&] {
        return open_.empty() ? std::string("no end tag, since no element is open") : toClose(open_.back());
    };
    if (atEnd()) return expectedAtEnd(open_.empty() ? "a tag name" : expectedHere());
    if (!IsNameStart(s_[pos_])) return expected(pos_, found(pos_), open_.empty() ? "a tag name" : expectedHere());
    const size_t nameAt = pos_;
    skipName();
    const std::string_view tag = s_.substr(nameAt, pos_ - nameAt);
    if (atEnd() && !open_.empty() && nameOf(open_.back()).starts_with(tag)) return expectedAtEnd(expectedHere());
    if (open_.empty() || tag != nameOf(open_.back())) return expected(open, "'</" + std::string(tag) + ">'", expectedHere());
    skipSpace();
    if (atEnd()) return expectedAtEnd("'>' to close the end tag </" + std::string(tag));
    if (s_[pos_] != '>') return expected(pos_, found(pos_), "'>' to close the end tag </" + std::string(tag));
    ++pos_;
    open_.pop_back();
    rootEnded_ = open_.empty();
    return true;
}

// Where a text stands in the file, which says how XML reads it.
enum class Form : uint8_t { Attribute, Content, Cdata };

// The text a record takes from an element: whether an element of the name
// was seen, whether its text was found, the text and where it stands.
struct ElementText {
    bool seen = false;
    bool found = false;
    Text text;
    Run run;
};

// One function per kind of record; each is called with the record's start
// tag, reads its attributes first and then its content to its end tag.
class Reader {
public:
    Reader(std::string_view text, KicadNetlist& netlist) : s_(text), cur_(text, "export"), netlist_(netlist) {}

    std::optional<SourceFault> read() {
        Cursor::Item item = Cursor::Item::End;
        do {
            if (!cur_.next(item)) return cur_.fault();
        } while (item != Cursor::Item::Element && item != Cursor::Item::End);
        if (item == Cursor::Item::End) {
            cur_.expectedAtEnd("an element such as <export>");
            return cur_.fault();
        }
        const Tag root = cur_.tag();
        const bool netlist = root.name == "export";
        if (!(netlist ? exportElement(root) : skip(root))) return cur_.fault();
        do {
            if (!cur_.next(item)) return cur_.fault();
        } while (item != Cursor::Item::End);
        if (!netlist) {
            return FaultAt(s_, root.nameAt,
                           "not a KiCad netlist: the root element is <" + std::string(root.name) + ">, expected <export>");
        }
        return std::nullopt;
    }

private:
    // The content of the element that `tag` opened, to its end tag:
    // `onElement(tag)` reads each element in it, `onRun` sees each run of text.
    template <typename OnElement, typename OnRun>
    bool content(const Tag& tag, OnElement onElement, OnRun onRun) {
        if (tag.empty) return true;
        for (;;) {
            Cursor::Item item = Cursor::Item::End;
            if (!cur_.next(item, !std::is_same_v<OnRun, std::nullptr_t>)) return false;
            switch (item) {
                case Cursor::Item::Close: return true;
                case Cursor::Item::Element: {
                    const Tag inner = cur_.tag();  // a copy: the next tag overwrites the cursor's
                    if (!onElement(inner)) return false;
                    break;
                }
                case Cursor::Item::Text:
                    if constexpr (!std::is_same_v<OnRun, std::nullptr_t>) onRun(cur_.run());
                    break;
                case Cursor::Item::End: return false;  // the cursor has told the element is not closed
            }
        }
    }
    // The elements in the element that `tag` opened; its text means nothing.
    template <typename OnElement>
    bool elements(const Tag& tag, OnElement onElement) {
        return content(tag, onElement, nullptr);
    }
    // The rest of the element that `tag` opened, which nothing takes.
    bool skip(const Tag& tag) {
        if (tag.empty) return true;
        for (size_t depth = 1;;) {
            Cursor::Item item = Cursor::Item::End;
            if (!cur_.next(item)) return false;
            if (item == Cursor::Item::Element && !cur_.tag().empty) ++depth;
            if (item == Cursor::Item::Close && --depth == 0) return true;
        }
    }
    // The text of the element that `tag` opened into `text`.
    bool textOf(const Tag& tag, ElementText& text) {
        return content(
            tag, [&](const Tag& inner) { return skip(inner); },
            [&](const Run& run) {
                if (text.found) return;
                if (!run.cdata) {
                    size_t first = run.start;
                    while (first < run.end && IsSpace(s_[first])) ++first;
                    if (first == run.end) return;  // white space alone is no text
                }
                text.found = true;
                text.text = run.cdata ? cdata(run.start, run.end) : value(run.start, run.end, false);
                text.run = run;
            });
    }
    // The first element of a name gives the record its text; a later one is only checked.
    bool take(ElementText& text, const Tag& tag) {
        if (text.seen) return skip(tag);
        text.seen = true;
        return textOf(tag, text);
    }

    // A text of the file as XML reads it: references undone, line ends LF;
    // in an attribute, each tab and line end a blank (a CR LF one blank).
    Text value(size_t start, size_t end, bool attribute);
    Text cdata(size_t start, size_t end);
    Text valueOf(const Attribute& a) {
        return a.plain ? KicadNetlist::inFile(a.start, a.end - a.start) : value(a.start, a.end, true);
    }
    // The attribute `name` of the tag just read, as a text.
    Text attribute(std::string_view name) {
        const Attribute* a = cur_.find(name);
        return a == nullptr ? Text{} : valueOf(*a);
    }
    // The attribute `name` as a text, offered to `first`.
    Text take(std::string_view name, size_t& first) {
        const Attribute* a = cur_.find(name);
        if (a == nullptr) return {};
        const Text t = valueOf(*a);
        offer(first, t, a->start, a->end, Form::Attribute);
        return t;
    }

    // `first` is the place of the first control character of the texts
    // offered to it, in the order offered.
    void offer(size_t& first, Text t, size_t start, size_t end, Form form) {
        if (first == kNone && t.length() > 0 && HoldsControlOnceUnescaped(netlist_.view(t))) {
            first = controlPlace(start, end, form);
        }
    }
    void offer(size_t& first, const ElementText& text) {
        if (text.found) offer(first, text.text, text.run.start, text.run.end, text.run.cdata ? Form::Cdata : Form::Content);
    }
    static void order(size_t& first, size_t next) {
        if (first == kNone) first = next;
    }
    size_t controlPlace(size_t start, size_t end, Form form) const;

    bool exportElement(const Tag& root) {
        bool designSeen = false, componentsSeen = false, netsSeen = false;
        size_t titleControl = kNone, componentControl = kNone, netControl = kNone;
        const bool ok = elements(root, [&](const Tag& tag) {
            if (tag.name == "design" && !designSeen) {
                designSeen = true;
                return design(tag, titleControl);
            }
            if (tag.name == "components" && !componentsSeen) {
                componentsSeen = true;
                return components(tag, componentControl);
            }
            if (tag.name == "nets" && !netsSeen) {
                netsSeen = true;
                return nets(tag, netControl);
            }
            if (tag.name == "variants") return designVariants(tag);
            return skip(tag);
        });
        if (!ok) return false;
        // The title block's texts are offered first, then the components', then the nets'.
        order(netlist_.firstControlAt, titleControl);
        order(netlist_.firstControlAt, componentControl);
        order(netlist_.firstControlAt, netControl);
        return true;
    }

    // KiCad 10's list of the design's variants: <variants><variant name="H0"/></variants>.
    bool designVariants(const Tag& tag) {
        return elements(tag, [&](const Tag& variant) {
            if (variant.name == "variant" && cur_.find("name") != nullptr) netlist_.variantNames.push_back(attribute("name"));
            return skip(variant);
        });
    }

    // What a sheet gives the title block.
    struct SheetTexts {
        ElementText title[5];  // title, date, rev, company, source
        Text comments[4];
        size_t commentControl = kNone;
    };

    // <design><source/><sheet number="1" name="/"><title_block/></sheet>...:
    // the title block of the root sheet, number 1 (named "/"), or without
    // one of the first sheet.
    bool design(const Tag& tag, size_t& control) {
        ElementText source;
        SheetTexts chosen;
        bool haveSheet = false, rootFound = false;
        const bool ok = elements(tag, [&](const Tag& inner) {
            if (inner.name == "sheet" && !rootFound) {
                const bool root = netlist_.view(attribute("number")) == "1" || netlist_.view(attribute("name")) == "/";
                if (haveSheet && !root) return skip(inner);
                haveSheet = true;
                rootFound = root;
                chosen = SheetTexts{};
                return sheet(inner, chosen);
            }
            if (inner.name == "source") return take(source, inner);
            return skip(inner);
        });
        if (!ok) return false;
        for (const ElementText& t : chosen.title) offer(control, t);
        order(control, chosen.commentControl);
        Text* const fields[] = {&netlist_.title, &netlist_.date, &netlist_.rev, &netlist_.company, &netlist_.source};
        for (int i = 0; i < 5; ++i) *fields[i] = chosen.title[i].text;
        for (int i = 0; i < 4; ++i) netlist_.comments[i] = chosen.comments[i];
        netlist_.designSource = source.text;
        return true;
    }

    bool sheet(const Tag& tag, SheetTexts& texts) {
        bool blockSeen = false;
        return elements(tag, [&](const Tag& inner) {
            if (inner.name != "title_block" || blockSeen) return skip(inner);
            blockSeen = true;
            return titleBlock(inner, texts);
        });
    }

    bool titleBlock(const Tag& tag, SheetTexts& texts) {
        static constexpr std::string_view kNames[] = {"title", "date", "rev", "company", "source"};
        return elements(tag, [&](const Tag& inner) {
            if (inner.name == "comment") return comment(inner, texts);
            for (int i = 0; i < 5; ++i) {
                if (inner.name == kNames[i]) return take(texts.title[i], inner);
            }
            return skip(inner);
        });
    }

    // <comment number="1" value="..."/>
    bool comment(const Tag& tag, SheetTexts& texts) {
        const std::string_view digits = netlist_.view(attribute("number"));
        if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '4') {
            texts.comments[digits[0] - '1'] = take("value", texts.commentControl);
        }
        return skip(tag);
    }

    bool components(const Tag& tag, size_t& control) {
        return elements(tag, [&](const Tag& inner) { return inner.name == "comp" ? comp(inner, control) : skip(inner); });
    }

    // <comp ref="R1"><value/><footprint/><fields/><property/>...<variants/></comp>
    bool comp(const Tag& tag, size_t& componentControl) {
        KicadComponent c;
        c.firstField = static_cast<uint32_t>(netlist_.fields.size());
        c.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
        c.firstVariantValue = static_cast<uint32_t>(netlist_.variantValues.size());
        size_t control = kNone;
        c.ref = take("ref", control);
        c.at = static_cast<uint32_t>(c.ref.length() > 0 ? cur_.find("ref")->start : tag.nameAt);
        ElementText value, footprint;
        bool fieldsSeen = false;
        size_t fieldControl = kNone, propertyControl = kNone, variantControl = kNone;
        const bool ok = elements(tag, [&](const Tag& inner) {
            if (inner.name == "fields" && !fieldsSeen) {
                fieldsSeen = true;
                return elements(inner, [&](const Tag& f) { return f.name == "field" ? field(f, fieldControl) : skip(f); });
            }
            if (inner.name == "property") return property(inner, propertyControl);
            if (inner.name == "variants") return variants(inner, variantControl);
            if (inner.name == "value") return take(value, inner);
            if (inner.name == "footprint") return take(footprint, inner);
            return skip(inner);
        });
        if (!ok) return false;
        c.value = value.text;
        c.footprint = footprint.text;
        c.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - c.firstField;
        c.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - c.firstProperty;
        c.variantValueCount = static_cast<uint32_t>(netlist_.variantValues.size()) - c.firstVariantValue;
        offer(control, value);
        offer(control, footprint);
        order(control, fieldControl);
        order(control, propertyControl);
        order(control, variantControl);
        order(componentControl, control);
        netlist_.addComponent(c);
        return true;
    }

    // <field name="MPN">X7R</field>
    bool field(const Tag& tag, size_t& control) {
        const Text name = take("name", control);
        ElementText text;
        if (!textOf(tag, text)) return false;
        netlist_.fields.push_back({name, text.text});
        offer(control, text);
        return true;
    }

    // <property name="Sheetname" value="Root"/>
    bool property(const Tag& tag, size_t& control) {
        const Text name = take("name", control);
        const Text value = take("value", control);
        netlist_.properties.push_back({name, value});
        return skip(tag);
    }

    // A component's variants, KiCad 10: <variants><variant name="H0">
    // <property name="dnp" value="1"/><fields><field name="MPN">X</field></fields></variant></variants>.
    bool variants(const Tag& tag, size_t& control) {
        return elements(tag, [&](const Tag& inner) { return inner.name == "variant" ? variant(inner, control) : skip(inner); });
    }
    bool variant(const Tag& tag, size_t& control) {
        const Text variant = take("name", control);
        return elements(tag, [&](const Tag& inner) {
            if (inner.name == "property") {
                const Text name = take("name", control);
                const Text value = take("value", control);
                netlist_.variantValues.push_back({variant, name, value, false});
                return skip(inner);
            }
            if (inner.name != "fields") return skip(inner);
            return elements(inner, [&](const Tag& f) {
                if (f.name != "field") return skip(f);
                const Text name = take("name", control);
                ElementText text;
                if (!textOf(f, text)) return false;
                netlist_.variantValues.push_back({variant, name, text.text, true});
                offer(control, text);
                return true;
            });
        });
    }

    bool nets(const Tag& tag, size_t& control) {
        return elements(tag, [&](const Tag& inner) { return inner.name == "net" ? net(inner, control) : skip(inner); });
    }

    // <net code="1" name="GND" class="Power"><node/>...</net>
    bool net(const Tag& tag, size_t& netControl) {
        KicadNet n;
        n.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
        const Attribute* code = cur_.find("code");
        n.hasCode = code != nullptr;
        if (code != nullptr) n.code = valueOf(*code);
        n.codeAt = static_cast<uint32_t>(code != nullptr ? code->start : tag.nameAt);
        size_t control = kNone;
        n.name = take("name", control);
        n.netClass = take("class", control);
        const bool ok = elements(tag, [&](const Tag& inner) { return inner.name == "node" ? node(inner, control) : skip(inner); });
        if (!ok) return false;
        n.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - n.firstNode;
        order(netControl, control);
        netlist_.nets.push_back(n);
        return true;
    }

    // <node ref="R1" pin="1" pinfunction="A" pintype="passive"/>
    bool node(const Tag& tag, size_t& control) {
        KicadNode node;
        node.ref = take("ref", control);
        node.pin = take("pin", control);
        node.pinfunction = take("pinfunction", control);
        node.type = KicadPinType(netlist_.view(attribute("pintype")));
        netlist_.nodes.push_back(node);
        return skip(tag);
    }

    std::string_view s_;
    Cursor cur_;
    KicadNetlist& netlist_;
};

Text Reader::value(size_t start, size_t end, bool attribute) {
    const std::string_view raw = s_.substr(start, end - start);
    size_t special = 0;
    for (; special < raw.size(); ++special) {
        const char c = raw[special];
        if (c == '&' || c == '\r' || (attribute && (c == '\t' || c == '\n'))) break;
    }
    if (special == raw.size()) return KicadNetlist::inFile(start, raw.size());
    std::string plain(raw.substr(0, special));
    for (size_t i = special; i < raw.size();) {
        const char c = raw[i];
        if (c == '&') {
            uint32_t code = 0;
            char named = 0;
            if (const size_t n = raw.compare(i, 2, "&#") == 0 ? NumberedReference(raw.substr(i), code) : 0; n != 0) {
                AppendUtf8(plain, code);
                i += n;
            } else if (const size_t m = NamedReference(raw.substr(i), named); m != 0) {
                plain += named;
                i += m;
            } else {
                plain += c;  // not one of XML's: it stays as written
                ++i;
            }
        } else if (c == '\r') {
            plain += attribute ? ' ' : '\n';
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
        } else {
            plain += attribute && (c == '\t' || c == '\n') ? ' ' : c;
            ++i;
        }
    }
    if (plain == raw) return KicadNetlist::inFile(start, raw.size());
    return netlist_.keep(plain);
}

// A CDATA section's text: only its line ends change.
Text Reader::cdata(size_t start, size_t end) {
    const std::string_view raw = s_.substr(start, end - start);
    if (raw.find('\r') == kNone) return KicadNetlist::inFile(start, raw.size());
    std::string plain;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            plain += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            plain += raw[i];
        }
    }
    return netlist_.keep(plain);
}

// Where, in the text at [start, end) of the file, the first character lies
// that becomes a control character once read: a raw one (but a tab or line
// end in an attribute, which is read as a blank), a numbered reference to
// one, or KiCad's {return} or {tab}. `start` when none is seen as written.
size_t Reader::controlPlace(size_t start, size_t end, Form form) const {
    const std::string_view text = s_.substr(start, end - start);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsControlCharacter(c)) {
            if (form == Form::Attribute && (c == '\t' || c == '\n' || c == '\r')) continue;
            return start + i;
        }
        uint32_t code = 0;
        if (c == '&' && form != Form::Cdata && text.compare(i, 2, "&#") == 0 && NumberedReference(text.substr(i), code) != 0 &&
            code < 0x80 && IsControlCharacter(static_cast<unsigned char>(code))) {
            return start + i;
        }
        if (c == '{' && ControlEscapeAt(text, i)) return start + i;
    }
    return start;
}

}  // namespace

std::optional<SourceFault> ReadKicadXml(std::string_view text, KicadNetlist& netlist) {
    Reader reader(text, netlist);
    return reader.read();
}

}  // namespace zorvik
