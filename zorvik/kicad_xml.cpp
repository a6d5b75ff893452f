// KiCad's XML netlist: <export version="E"> with <design>, <components> and
// <nets>, read in one pass with no tree. The pass holds the file to XML's
// rules as it goes and stops at the first fault, with its place and words:
// markup that breaks, a character reference to a character XML does not
// allow, a '<' in an attribute value, an attribute given twice, text or a
// second element beside the root. A file whose root is another element is
// read to its end for faults of the markup first, and then named as no
// netlist.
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
#include <unordered_map>
#include <vector>

#include "kicad_netlist.h"
#include "run/source_fault.h"
#include "run/text_start.h"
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

// What an element is to the netlist, from its parent's role and its name.
enum class Role : uint8_t {
    Document, Skip, Export, Design, Sheet, TitleBlock, Comment, Components, Comp, Fields, Field, Property, Nets, Net,
    Node,
    // KiCad 10's design variants: the design's list, and what each sets on a component.
    DesignVariants, DesignVariant, Variants, Variant, VariantFields, VariantField, VariantProperty,
    Text,  // an element whose text a record takes
};

struct Attribute {
    std::string_view name;  // in the file
    uint32_t start = 0, end = 0;  // the value, inside its quotes
    bool plain = false;  // nothing in it changes when it is read: no reference, tab or line end
};

// An element whose end tag is still to come.
struct OpenElement {
    uint32_t nameAt = 0;  // its name, just past its '<'
    uint32_t nameSize = 0;
    Role role = Role::Skip;
    TextSlot* slot = nullptr;  // what takes its text, if anything
};

class XmlReader {
public:
    XmlReader(std::string_view text, KicadNetlist& netlist) : s_(text), netlist_(netlist) {}

    std::optional<SourceFault> read();

private:
    // --- faults ---
    bool fault(size_t at, std::string words) {
        fault_ = FaultAt(s_, at, std::move(words));
        return false;
    }
    bool expected(size_t at, const std::string& found, const std::string& what, const std::string& hint = {}) {
        std::string words = "malformed XML: found " + found + ", expected " + what;
        if (!hint.empty()) words += "; " + hint;
        return fault(at, std::move(words));
    }
    bool expectedAtEnd(const std::string& what) { return expected(s_.size(), "end of file", what, "is the file cut short?"); }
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

    // --- the markup ---
    bool reference(size_t& at);
    bool characters();
    bool markup();
    bool skipPast(std::string_view close, size_t open, const std::string& what);
    bool declaration(size_t open);
    bool instruction(size_t open);
    bool doctype(size_t open);
    bool startTag(size_t open);
    bool attributeValue(Attribute& a, size_t attributeAt);
    bool twice(std::string_view tag);
    bool endTag(size_t open);

    // --- the netlist ---
    // A text of the file as XML reads it: references undone, line ends LF;
    // in an attribute, each tab and line end a blank (a CR LF one blank).
    Text value(size_t start, size_t end, bool attribute);
    Text cdata(size_t start, size_t end);
    const Attribute* find(std::string_view name) const {
        for (const Attribute& a : attributes_) {
            if (SameName(a.name, name)) return &a;
        }
        return nullptr;
    }
    Text attribute(std::string_view name) {
        const Attribute* a = find(name);
        return a == nullptr ? Text{} : valueOf(*a);
    }
    Text valueOf(const Attribute& a) {
        return a.plain ? KicadNetlist::inFile(a.start, a.end - a.start) : value(a.start, a.end, true);
    }
    // The attribute `name` as a text, noted in `first` in the order read.
    Text take(std::string_view name, size_t& first) {
        const Attribute* a = find(name);
        if (a == nullptr) return {};
        const Text t = valueOf(*a);
        offer(first, t, a->start);
        return t;
    }
    void offer(size_t& first, Text t, size_t at) {
        if (first == kNone && t.length() > 0 && HoldsControlOnceUnescaped(netlist_.view(t))) first = at;
    }
    static void order(size_t& first, size_t next) {
        if (first == kNone) first = next;
    }
    TextSlot* textSlot(Role parent, std::string_view name);
    void begin(OpenElement& e, std::string_view name, size_t nameAt);
    void end(const OpenElement& e);

    std::string_view s_;
    KicadNetlist& netlist_;
    size_t pos_ = 0;
    std::optional<SourceFault> fault_;
    std::vector<OpenElement> open_;
    std::vector<Attribute> attributes_;
    std::unordered_map<std::string_view, size_t> names_;  // of a tag of many attributes
    bool rootSeen_ = false, rootEnded_ = false;
    std::optional<SourceFault> notANetlist_;  // the root is another element

    // The records being read.
    bool designSeen_ = false, componentsSeen_ = false, netsSeen_ = false;
    bool haveSheet_ = false, rootFound_ = false, blockSeen_ = false;
    TextSlot title_[5];  // title, date, rev, company, source, of the sheet being read
    Text comments_[4];
    size_t commentControl_ = kNone;
    bool chosen_ = false;  // the sheet being read is the one that counts, so far
    TextSlot chosenTitle_[5];
    Text chosenComment_[4];
    size_t chosenCommentControl_ = kNone;
    size_t titleControl_ = kNone, componentControl_ = kNone, netControl_ = kNone;
    KicadComponent comp_;
    TextSlot value_, footprint_;
    size_t compControl_ = kNone, fieldControl_ = kNone, propertyControl_ = kNone;
    bool fieldsSeen_ = false;
    Text ref_;
    Text fieldName_;
    TextSlot fieldText_;
    Text variantName_;  // of the component's variant being read
    Text variantFieldName_;
    TextSlot variantFieldText_;
    size_t variantControl_ = kNone;
    KicadNet net_;
    size_t netNameControl_ = kNone, nodeControl_ = kNone;
    TextSlot designSource_;  // the root schematic the design names
};

// The numbered reference at `at`, which must name a character XML allows;
// `at` moves past it.
bool XmlReader::reference(size_t& at) {
    uint32_t code = 0;
    const size_t length = NumberedReference(s_.substr(at), code);
    if (length == 0) return fault(at, "malformed XML: a character reference is not a number ended by ';'");
    if (!XmlAllows(code)) {
        return fault(at, "malformed XML: " + std::string(s_.substr(at, length)) + " refers to a character XML does not allow");
    }
    at += length;
    return true;
}

// Character data from pos_ to the next '<'.
bool XmlReader::characters() {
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
            return fault(i, rootEnded_ ? "malformed XML: text after the root element"
                                       : "malformed XML: text outside the root element");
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
    if (TextSlot* slot = open_.back().slot; slot != nullptr && !slot->found) {
        size_t first = start;
        while (first < lt && IsSpace(s_[first])) ++first;
        if (first < lt) {  // white space alone is no text
            slot->found = true;
            slot->text = value(start, lt, false);
            slot->at = start;
        }
    }
    return true;
}

bool XmlReader::skipPast(std::string_view close, size_t open, const std::string& what) {
    const size_t at = s_.find(close, pos_);
    if (at == kNone) return expectedAtEnd(what + placeWords(open));
    pos_ = at + close.size();
    return true;
}

// The markup at pos_, a '<'.
bool XmlReader::markup() {
    const size_t open = pos_++;
    if (atEnd()) return rootEnded_ ? fault(open + 1, "malformed XML: a second root element")
                                   : expectedAtEnd("a tag name, '/', '?' or '!'");
    const char c = s_[pos_];
    if (c == '?') return instruction(open);
    if (c == '!') return declaration(open);
    if (c == '/') return endTag(open);
    if (rootEnded_) return fault(open + 1, "malformed XML: a second root element");
    if (IsNameStart(c)) return startTag(open);
    return expected(pos_, found(pos_), "a tag name after '<'", "a '<' in text is written &lt;");
}

// A processing instruction, the XML declaration among them: a name, then
// anything up to "?>".
bool XmlReader::instruction(size_t open) {
    ++pos_;  // '?'
    if (atEnd()) return expectedAtEnd("'?>' to close the '<?' at " + placeWords(open));
    if (!IsNameStart(s_[pos_])) return expected(pos_, found(pos_), "a name after '<?'");
    return skipPast("?>", open, "'?>' to close the '<?' at ");
}

// "<!--", "<![CDATA[" or "<!DOCTYPE" at `open`.
bool XmlReader::declaration(size_t open) {
    const std::string_view rest = s_.substr(pos_);
    if (rest.starts_with("!--")) {
        pos_ += 3;
        return skipPast("-->", open, "'-->' to close the comment at ");
    }
    if (rest.starts_with("![CDATA[")) {
        if (open_.empty()) {
            return fault(open, rootEnded_ ? "malformed XML: text after the root element"
                                          : "malformed XML: text outside the root element");
        }
        const size_t start = pos_ += 8;
        if (!skipPast("]]>", open, "']]>' to close the CDATA section at ")) return false;
        if (TextSlot* slot = open_.back().slot; slot != nullptr && !slot->found) {
            slot->found = true;
            slot->text = cdata(start, pos_ - 3);
            slot->at = start;
        }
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
bool XmlReader::doctype(size_t open) {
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

bool XmlReader::attributeValue(Attribute& a, size_t attributeAt) {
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
            return fault(i, "malformed XML: found '<' in the value of attribute " + std::string(a.name) +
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
bool XmlReader::twice(std::string_view tag) {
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
    return fault(static_cast<size_t>(a.name.data() - s_.data()), "malformed XML: attribute \"" + std::string(a.name) + "\" given twice in <" + std::string(tag) + ">");
}

bool XmlReader::startTag(size_t open) {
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
        if (tag != "export") {
            notANetlist_ = FaultAt(s_, nameAt, "not a KiCad netlist: the root element is <" + std::string(tag) +
                                                   ">, expected <export>");
        }
    }
    if (!notANetlist_ && !twice(tag)) return false;
    OpenElement e;
    e.nameAt = static_cast<uint32_t>(nameAt);
    e.nameSize = static_cast<uint32_t>(tag.size());
    if (notANetlist_) {
        e.role = Role::Skip;
    } else {
        begin(e, tag, nameAt);
    }
    if (empty) {
        end(e);
        rootEnded_ = open_.empty();
    } else {
        open_.push_back(e);
    }
    return true;
}

bool XmlReader::endTag(size_t open) {
    ++pos_;  // '/'
    // As it mostly stands: the open element's name and '>'.
    if (!open_.empty()) {
        const std::string_view name = nameOf(open_.back());
        if (s_.compare(pos_, name.size(), name) == 0 && pos_ + name.size() < s_.size() && s_[pos_ + name.size()] == '>') {
            pos_ += name.size() + 1;
            const OpenElement e = open_.back();
            open_.pop_back();
            if (!notANetlist_) end(e);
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
    const OpenElement e = open_.back();
    open_.pop_back();
    if (!notANetlist_) end(e);
    rootEnded_ = open_.empty();
    return true;
}

Text XmlReader::value(size_t start, size_t end, bool attribute) {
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
Text XmlReader::cdata(size_t start, size_t end) {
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

TextSlot* XmlReader::textSlot(Role parent, std::string_view name) {
    if (parent == Role::Design && name == "source") return &designSource_;
    if (parent == Role::TitleBlock) {
        static constexpr std::string_view kNames[] = {"title", "date", "rev", "company", "source"};
        for (int i = 0; i < 5; ++i) {
            if (name == kNames[i]) return &title_[i];
        }
    }
    if (parent == Role::Comp) {
        if (name == "value") return &value_;
        if (name == "footprint") return &footprint_;
    }
    return nullptr;
}

// An element opens: its role, from its parent's and its name, and what its
// start tag gives the record being read.
void XmlReader::begin(OpenElement& e, std::string_view name, size_t nameAt) {
    const Role parent = open_.empty() ? Role::Document : open_.back().role;
    Role role = Role::Skip;
    switch (parent) {
        case Role::Document:
            role = Role::Export;
            break;
        case Role::Export:
            if (name == "design" && !designSeen_) role = Role::Design, designSeen_ = true;
            if (name == "components" && !componentsSeen_) role = Role::Components, componentsSeen_ = true;
            if (name == "nets" && !netsSeen_) role = Role::Nets, netsSeen_ = true;
            if (name == "variants") role = Role::DesignVariants;
            break;
        case Role::DesignVariants:
            if (name == "variant") role = Role::DesignVariant;
            break;
        case Role::Variants:
            if (name == "variant") role = Role::Variant;
            break;
        case Role::Variant:
            if (name == "property") role = Role::VariantProperty;
            if (name == "fields") role = Role::VariantFields;
            break;
        case Role::VariantFields:
            if (name == "field") role = Role::VariantField;
            break;
        case Role::Design:
            if (name == "sheet" && !rootFound_) role = Role::Sheet;
            break;
        case Role::Sheet:
            if (name == "title_block" && !blockSeen_) role = Role::TitleBlock, blockSeen_ = true;
            break;
        case Role::TitleBlock:
            if (name == "comment") role = Role::Comment;
            break;
        case Role::Components:
            if (name == "comp") role = Role::Comp;
            break;
        case Role::Comp:
            if (name == "fields" && !fieldsSeen_) role = Role::Fields, fieldsSeen_ = true;
            if (name == "property") role = Role::Property;
            if (name == "variants") role = Role::Variants;
            break;
        case Role::Fields:
            if (name == "field") role = Role::Field;
            break;
        case Role::Nets:
            if (name == "net") role = Role::Net;
            break;
        case Role::Net:
            if (name == "node") role = Role::Node;
            break;
        default: break;
    }
    if (role == Role::Skip) {
        if (TextSlot* s = textSlot(parent, name); s != nullptr && !s->seen) {
            s->seen = true;
            e.slot = s;
            role = Role::Text;
        }
    }
    e.role = role;
    switch (role) {
        case Role::Sheet: {
            blockSeen_ = false;
            for (TextSlot& s : title_) s = TextSlot{};
            for (Text& t : comments_) t = Text{};
            commentControl_ = kNone;
            // The root sheet is number 1 (named "/"); without one, the first sheet.
            const bool root = netlist_.view(attribute("number")) == "1" || netlist_.view(attribute("name")) == "/";
            chosen_ = !haveSheet_ || root;
            if (chosen_) {
                haveSheet_ = true;
                rootFound_ = root;
            }
            break;
        }
        case Role::Comment: {
            const std::string_view digits = netlist_.view(attribute("number"));
            if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '4') {
                size_t control = kNone;
                comments_[digits[0] - '1'] = take("value", control);
                order(commentControl_, control);
            }
            break;
        }
        case Role::Comp: {
            comp_ = KicadComponent{};
            comp_.firstField = static_cast<uint32_t>(netlist_.fields.size());
            comp_.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
            value_ = footprint_ = TextSlot{};
            fieldsSeen_ = false;
            compControl_ = fieldControl_ = propertyControl_ = variantControl_ = kNone;
            comp_.firstVariantValue = static_cast<uint32_t>(netlist_.variantValues.size());
            ref_ = take("ref", compControl_);
            comp_.at = static_cast<uint32_t>(ref_.length() > 0 ? find("ref")->start : nameAt);
            break;
        }
        case Role::Field: {
            fieldText_ = TextSlot{};
            e.slot = &fieldText_;
            size_t control = kNone;
            fieldName_ = take("name", control);
            order(fieldControl_, control);
            break;
        }
        case Role::Property: {
            size_t control = kNone;
            const Text name = take("name", control);
            const Text value = take("value", control);
            order(propertyControl_, control);
            netlist_.properties.push_back({name, value});
            break;
        }
        case Role::DesignVariant:
            if (find("name") != nullptr) netlist_.variantNames.push_back(attribute("name"));
            break;
        case Role::Variant:
            variantName_ = take("name", variantControl_);
            break;
        case Role::VariantProperty: {
            const Text name = take("name", variantControl_);
            const Text value = take("value", variantControl_);
            netlist_.variantValues.push_back({variantName_, name, value, false});
            break;
        }
        case Role::VariantField:
            variantFieldText_ = TextSlot{};
            e.slot = &variantFieldText_;
            variantFieldName_ = take("name", variantControl_);
            break;
        case Role::Net: {
            net_ = KicadNet{};
            net_.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
            netNameControl_ = nodeControl_ = kNone;
            const Attribute* code = find("code");
            net_.hasCode = code != nullptr;
            if (code != nullptr) net_.code = value(code->start, code->end, true);
            net_.codeAt = static_cast<uint32_t>(code != nullptr ? code->start : nameAt);
            net_.name = take("name", netNameControl_);
            net_.netClass = take("class", netNameControl_);
            break;
        }
        case Role::Node: {
            KicadNode node;
            size_t control = kNone;
            node.ref = take("ref", control);
            node.pin = take("pin", control);
            node.pinfunction = take("pinfunction", control);
            node.type = KicadPinType(netlist_.view(attribute("pintype")));
            order(nodeControl_, control);
            netlist_.nodes.push_back(node);
            break;
        }
        default: break;
    }
}

// An element closes: what its content gave the record.
void XmlReader::end(const OpenElement& e) {
    switch (e.role) {
        case Role::Sheet:
            if (chosen_) {
                for (int i = 0; i < 5; ++i) chosenTitle_[i] = title_[i];
                for (int i = 0; i < 4; ++i) chosenComment_[i] = comments_[i];
                chosenCommentControl_ = commentControl_;
            }
            break;
        case Role::Design: {
            for (const TextSlot& t : chosenTitle_) offer(titleControl_, t.text, t.at);
            order(titleControl_, chosenCommentControl_);
            Text* const fields[] = {&netlist_.title, &netlist_.date, &netlist_.rev, &netlist_.company, &netlist_.source};
            for (int i = 0; i < 5; ++i) *fields[i] = chosenTitle_[i].text;
            for (int i = 0; i < 4; ++i) netlist_.comments[i] = chosenComment_[i];
            break;
        }
        case Role::Field:
            netlist_.fields.push_back({fieldName_, fieldText_.text});
            offer(fieldControl_, fieldText_.text, fieldText_.at);
            break;
        case Role::VariantField:
            netlist_.variantValues.push_back({variantName_, variantFieldName_, variantFieldText_.text, true});
            offer(variantControl_, variantFieldText_.text, variantFieldText_.at);
            break;
        case Role::Comp:
            comp_.ref = ref_;
            comp_.value = value_.text;
            comp_.footprint = footprint_.text;
            comp_.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - comp_.firstField;
            comp_.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - comp_.firstProperty;
            comp_.variantValueCount =
                static_cast<uint32_t>(netlist_.variantValues.size()) - comp_.firstVariantValue;
            offer(compControl_, value_.text, value_.at);
            offer(compControl_, footprint_.text, footprint_.at);
            order(compControl_, fieldControl_);
            order(compControl_, propertyControl_);
            order(compControl_, variantControl_);
            order(componentControl_, compControl_);
            netlist_.addComponent(comp_);
            break;
        case Role::Net:
            net_.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - net_.firstNode;
            order(netNameControl_, nodeControl_);
            order(netControl_, netNameControl_);
            netlist_.nets.push_back(net_);
            break;
        default: break;
    }
}

std::optional<SourceFault> XmlReader::read() {
    pos_ = ByteOrderMarkLength(s_);
    while (pos_ < s_.size()) {
        if (!(s_[pos_] == '<' ? markup() : characters())) return fault_;
    }
    if (!open_.empty()) {
        expectedAtEnd(toClose(open_.back()));
        return fault_;
    }
    if (!rootSeen_) {
        expectedAtEnd("an element such as <export>");
        return fault_;
    }
    if (notANetlist_) return notANetlist_;
    netlist_.designSource = designSource_.text;
    order(netlist_.firstControlAt, titleControl_);
    order(netlist_.firstControlAt, componentControl_);
    order(netlist_.firstControlAt, netControl_);
    return std::nullopt;
}

}  // namespace

std::optional<SourceFault> ReadKicadXml(std::string_view text, KicadNetlist& netlist) {
    XmlReader reader(text, netlist);
    return reader.read();
}

}  // namespace zorvik
