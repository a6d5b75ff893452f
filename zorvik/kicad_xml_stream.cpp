// KiCad's XML netlist read in one pass with no tree, for the files KiCad
// writes: an XML declaration, elements with ASCII names, attributes written
// name="value", texts with the five named and the numbered character
// references. Anything else (comments or instructions inside the document,
// CDATA, a document type, a byte order mark, an attribute given twice, a
// fault of any kind) makes it give up, and the reader built on pugixml
// (kicad_xml.cpp) reads the file instead and words any fault: this pass
// takes only what that reader takes, and reads it the same way.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kicad_xml_stream.h"
#include "xml_references.h"

namespace zorvik {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The four XML white space bytes; they separate attributes, may surround the root element, and
// decide whether an element's text counts as blank.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Names may start only with an ASCII letter, '_' or ':', so a tag or attribute name with any other
// first byte makes startTag give up.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool IsNameByte(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Writes code point c as one to four UTF-8 bytes, picked by range; for example 0xE9 is below
// 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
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

// The reference at the start of `s` ("&amp;", "&#10;"): its length and the
// character it stands for; 0 when it is none this pass takes.
size_t Reference(std::string_view s, uint32_t& c) {
    // Each named reference is matched with its ';', so "&amp;x" gives length 5 and '&', while
    // "&amp x" matches none.
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, plain] : kNamed) {
        if (s.substr(0, name.size()) == name) {
            c = static_cast<unsigned char>(plain);
            return name.size();
        }
    }
    // Anything else that starts with '&', such as a bare '&' or another named reference, gives 0,
    // and the caller then gives up on the file.
    if (s.substr(0, 2) != "&#") return 0;
    const size_t n = NumberedReference(s, c);
    // A numbered reference counts only when NumberedReference reads a length and the code it
    // yields also passes XmlAllows.
    return n != 0 && XmlAllows(c) ? n : 0;
}

// What the reader does with an element, picked in startTag from its parent's role and its name;
// Skip elements are walked and checked but recorded nowhere.
enum class Role {
    Document, Skip, Export, Design, Sheet, TitleBlock, Comment, Components, Comp, Fields, Field, Property, Nets, Net, Node,
    Text,  // an element whose text a record takes
};

// Offsets into the file rather than decoded text, so value() decodes an attribute only when a
// record asks for it.
struct Attribute {
    std::string_view name;
    size_t start = 0, end = 0;  // the value, inside its quotes
};

// seen claims the first element of a name under its parent, so later ones of that name are
// skipped; at is the offset where the kept text starts, noted as a control position.
struct TextSlot {
    bool seen = false;
    Text text;
    size_t at = 0;
};

// Reads the whole document with one recursive walk, pushing each component, field, property, net
// and node into netlist_ as its element opens or closes.
class StreamReader {
public:
    StreamReader(std::string_view text, KicadNetlist& netlist) : text_(text), netlist_(netlist) {}

    bool read();

private:
    // A text of the file, with its references undone and, in an attribute,
    // its tabs and line ends made blanks (a CR LF one blank) or, in element
    // text, its line ends made LF. False when it holds a reference this pass
    // does not take.
    bool value(size_t start, size_t end, bool attribute, Text& out);
    // Whether every reference in [start, end) is one this pass takes.
    bool checked(size_t start, size_t end) const {
        const std::string_view raw = text_.substr(start, end - start);
        uint32_t code = 0;
        // Walks every '&' in the range, so a reference this pass does not take stops the read even
        // inside text or elements it otherwise skips.
        for (size_t at = raw.find('&'); at != kNone; at = raw.find('&', at + 1)) {
            if (Reference(raw.substr(at), code) == 0) return false;
        }
        return true;
    }
    bool startTag(Role parent, Role& role);
    bool element(Role parent, int depth);
    // Searches only the attributes of the most recent start tag; attributes_ is cleared for each
    // tag, so element() must read its own attributes before it reads any child.
    const Attribute* find(std::string_view name) const {
        for (const Attribute& a : attributes_) {
            if (a.name == name) return &a;
        }
        return nullptr;
    }
    // The attribute `name` as a text, noted in `first` in the order read.
    bool take(std::string_view name, Text& out, size_t& first) {
        // A missing attribute leaves an empty Text and still succeeds; only a reference this pass
        // does not take fails.
        out = Text{};
        const Attribute* a = find(name);
        if (a == nullptr) return true;
        if (!value(a->start, a->end, true, out)) return false;
        offer(first, out, a->start);
        return true;
    }
    void offer(size_t& first, Text t, size_t at) {
        // Keeps only the first offset offered, and only for a non-empty text that
        // HoldsControlOnceUnescaped flags.
        if (first == kNone && t.length() > 0 && HoldsControlOnceUnescaped(netlist_.view(t))) first = at;
    }
    TextSlot* textSlot(Role parent, std::string_view name);
    void begin(Role role);
    bool end(Role role);

    // KiCad nests six deep; deeper documents go to the pugixml reader, which
    // keeps no stack of calls.
    static constexpr int kMaxDepth = 100;
    std::string_view text_;
    KicadNetlist& netlist_;
    // The read cursor; after startTag it rests on the '>' or '/' that ends the start tag.
    size_t pos_ = 0;
    std::vector<Attribute> attributes_;
    size_t tagAt_ = 0;  // the name of the element being read
    std::string_view tagName_;

    // The records being read.
    bool designSeen_ = false, componentsSeen_ = false, netsSeen_ = false;
    bool haveSheet_ = false, rootFound_ = false, blockSeen_ = false;
    TextSlot title_[5];  // title, date, rev, company, source, of the sheet being read
    Text comments_[4];
    bool hasComment_[4] = {};
    // The first control offset among the comments of the sheet being read, reset with it in
    // begin(Sheet).
    size_t commentControl_ = kNone;
    bool chosen_ = false;  // the sheet being read is the one that counts, so far
    TextSlot chosenTitle_[5];
    Text chosenComment_[4];
    size_t chosenCommentControl_ = kNone;
    // The first control offsets found in the chosen title block, the components and the nets;
    // read() merges them into netlist_ in that order.
    size_t titleControl_ = kNone, componentControl_ = kNone, netControl_ = kNone;
    KicadComponent comp_;
    TextSlot value_, footprint_;
    size_t compControl_ = kNone, fieldControl_ = kNone, propertyControl_ = kNone;
    bool fieldsSeen_ = false;
    Text ref_;
    Text fieldName_;
    TextSlot fieldText_;
    KicadNet net_;
    size_t netNameControl_ = kNone, nodeControl_ = kNone;
    TextSlot* slot_ = nullptr;  // the text element being read
    TextSlot designSource_;  // the root schematic the design names
};

// Decoding is needed only when the text holds '&' or CR, or, in an attribute, a tab or LF.
// Otherwise the text is taken as an offset and length in the file.
bool StreamReader::value(size_t start, size_t end, bool attribute, Text& out) {
    const std::string_view raw = text_.substr(start, end - start);
    size_t special = 0;
    for (; special < raw.size(); ++special) {
        const char c = raw[special];
        if (c == '&' || c == '\r' || (attribute && (c == '\t' || c == '\n'))) break;
    }
    if (special == raw.size()) {
        out = KicadNetlist::inFile(start, raw.size());
        return true;
    }
    // The bytes before the first special one are copied as they stand; the rest are decoded one by
    // one, and keep() stores the result in the netlist.
    std::string plain(raw.substr(0, special));
    for (size_t i = special; i < raw.size();) {
        const char c = raw[i];
        if (c == '&') {
            uint32_t code = 0;
            const size_t n = Reference(raw.substr(i), code);
            if (n == 0) return false;
            AppendUtf8(plain, code);
            i += n;
        } else if (c == '\r') {
            plain += attribute ? ' ' : '\n';
            // CR LF is taken as one line end, so "a\r\nb" becomes "a b" in an attribute and "a\nb"
            // in element text.
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
        } else {
            plain += attribute && (c == '\t' || c == '\n') ? ' ' : c;
            ++i;
        }
    }
    out = netlist_.keep(plain);
    return true;
}

// The start tag at pos_ (past its '<'): its name and attributes, and the role
// of its element. False when it is not plainly written.
bool StreamReader::startTag(Role parent, Role& role) {
    // tagAt_ is set before the name is checked; element() copies it before any child start tag
    // overwrites it.
    tagAt_ = pos_;
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) return false;
    while (pos_ < text_.size() && IsNameByte(text_[pos_])) ++pos_;
    const std::string_view name = text_.substr(tagAt_, pos_ - tagAt_);
    tagName_ = name;
    attributes_.clear();
    for (;;) {
        // Each attribute needs white space before it, so <a x="1"y="2"> fails at the second
        // attribute, where pos_ has not moved past spaceAt.
        const size_t spaceAt = pos_;
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        // Whether '/' is followed by '>' is checked by element(), not here.
        if (c == '>' || c == '/') break;
        if (pos_ == spaceAt || !IsNameStart(c)) return false;
        Attribute a;
        const size_t nameAt = pos_;
        while (pos_ < text_.size() && IsNameByte(text_[pos_])) ++pos_;
        a.name = text_.substr(nameAt, pos_ - nameAt);
        // The '=' must follow the name at once and a quote must follow the '=', as KiCad writes
        // them; x = "1" fails here.
        if (pos_ + 1 >= text_.size() || text_[pos_] != '=' || (text_[pos_ + 1] != '"' && text_[pos_ + 1] != '\'')) {
            return false;
        }
        const char quote = text_[pos_ + 1];
        a.start = pos_ + 2;
        // The value runs to the next matching quote; a '<' inside it or a reference this pass does
        // not take rejects the tag before any record reads it.
        a.end = text_.find(quote, a.start);
        if (a.end == kNone || text_.substr(a.start, a.end - a.start).find('<') != kNone || !checked(a.start, a.end)) {
            return false;
        }
        pos_ = a.end + 1;
        attributes_.push_back(a);
    }
    // An attribute given twice is a fault the other reader words.
    if (attributes_.size() <= 8) {
        for (size_t i = 0; i < attributes_.size(); ++i) {
            for (size_t k = i + 1; k < attributes_.size(); ++k) {
                if (attributes_[i].name == attributes_[k].name) return false;
            }
        }
    } else {
        std::unordered_set<std::string_view> names;
        for (const Attribute& a : attributes_) {
            if (!names.insert(a.name).second) return false;
        }
    }
    // Several roles go only to the first element of their kind (design, components, nets,
    // title_block, fields); later ones become Skip and are still checked.
    role = Role::Skip;
    slot_ = nullptr;
    switch (parent) {
        case Role::Document:
            // The root must be named exactly export; "<exportX" passes the prefix test in read()
            // but fails here.
            if (name != "export") return false;
            role = Role::Export;
            break;
        case Role::Export:
            if (name == "design" && !designSeen_) role = Role::Design, designSeen_ = true;
            if (name == "components" && !componentsSeen_) role = Role::Components, componentsSeen_ = true;
            if (name == "nets" && !netsSeen_) role = Role::Nets, netsSeen_ = true;
            break;
        case Role::Design:
            // Once a root sheet has been found, later sheets are skipped, so the sheet already
            // chosen can't be replaced.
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
    // An element with no record role can still be a text slot, such as a comp's value, but only
    // the first of its name under each parent.
    if (role == Role::Skip) {
        if (TextSlot* s = textSlot(parent, name); s != nullptr && !s->seen) {
            s->seen = true;
            slot_ = s;
            role = Role::Text;
        }
    }
    // Each field keeps its own text in fieldText_, which begin(Field) resets, so every field gets
    // a slot and a field with child elements fails.
    if (role == Role::Field) slot_ = &fieldText_;
    return true;
}

// Maps a (parent role, name) pair to the slot that keeps its text. The title_block children follow
// the order of title_, so "rev" goes to title_[2].
TextSlot* StreamReader::textSlot(Role parent, std::string_view name) {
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

// Clears per-record state when an element opens. For comp and net it notes where that record's
// fields, properties or nodes start in the shared vectors.
void StreamReader::begin(Role role) {
    switch (role) {
        case Role::Sheet:
            blockSeen_ = false;
            for (TextSlot& s : title_) s = TextSlot{};
            for (int i = 0; i < 4; ++i) comments_[i] = Text{}, hasComment_[i] = false;
            commentControl_ = kNone;
            break;
        case Role::Comp:
            comp_ = KicadComponent{};
            // The count is worked out at close from the vector's size; if fields holds 12 entries
            // when the comp opens and 15 when it closes, firstField is 12 and fieldCount is 3.
            comp_.firstField = static_cast<uint32_t>(netlist_.fields.size());
            comp_.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
            value_ = footprint_ = TextSlot{};
            fieldsSeen_ = false;
            compControl_ = fieldControl_ = propertyControl_ = kNone;
            break;
        case Role::Field: fieldText_ = TextSlot{}; break;
        case Role::Net:
            net_ = KicadNet{};
            net_.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
            netNameControl_ = nodeControl_ = kNone;
            break;
        default: break;
    }
}

// Keeps the first offset noted, not the smallest, so the order of calls decides precedence: with
// first unset, next 40 sets it to 40, and a later next of 10 leaves 40.
void Order(size_t& first, size_t next) {
    if (first == kNone) first = next;
}

// What the element's start tag held, taken when it opens, and what its
// content held, when it closes.
bool StreamReader::element(Role parent, int depth) {
    // Each nested element adds one call level; beyond kMaxDepth the read gives up.
    if (depth > kMaxDepth) return false;
    Role role = Role::Skip;
    if (!startTag(parent, role)) return false;
    // Copied because the start tags of children overwrite tagAt_, tagName_ and slot_.
    const size_t tagAt = tagAt_;
    const std::string_view name = tagName_;
    TextSlot* const slot = slot_;
    // Runs before the attributes are read, so the resets in begin() come before take() fills comp_
    // or net_.
    begin(role);
    switch (role) {
        case Role::Sheet: {
            // The root sheet is number 1 (named "/"); without one, the first sheet.
            const Attribute* number = find("number");
            const Attribute* sheetName = find("name");
            Text n, s;
            if (number && !value(number->start, number->end, true, n)) return false;
            if (sheetName && !value(sheetName->start, sheetName->end, true, s)) return false;
            // The first sheet is chosen until a sheet numbered "1" or named "/" appears. With
            // sheets numbered 2 and then 1, sheet 2 is chosen first, and sheet 1 is chosen next
            // and overwrites it when it closes.
            if (!haveSheet_ || netlist_.view(n) == "1" || netlist_.view(s) == "/") {
                haveSheet_ = true;
                rootFound_ = netlist_.view(n) == "1" || netlist_.view(s) == "/";
                chosen_ = true;
            } else {
                chosen_ = false;
            }
            break;
        }
        case Role::Comment: {
            const Attribute* number = find("number");
            Text n;
            if (number && !value(number->start, number->end, true, n)) return false;
            const std::string_view digits = netlist_.view(n);
            // Only "1" to "4" as a single digit are kept, so "5" and "01" are ignored; "3" goes to
            // comments_[2].
            if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '4') {
                Text v;
                size_t control = kNone;
                if (!take("value", v, control)) return false;
                comments_[digits[0] - '1'] = v;
                hasComment_[digits[0] - '1'] = true;
                Order(commentControl_, control);
            }
            break;
        }
        case Role::Comp: {
            if (!take("ref", ref_, compControl_)) return false;
            const Attribute* ref = find("ref");
            // A non-empty ref_ means take() found the attribute, so ref is non-null there.
            // Otherwise the component's position is the offset of its tag name.
            comp_.at = static_cast<uint32_t>(ref_.length() > 0 ? ref->start : tagAt);
            break;
        }
        case Role::Field: {
            size_t control = kNone;
            if (!take("name", fieldName_, control)) return false;
            Order(fieldControl_, control);
            break;
        }
        case Role::Property: {
            Text propertyName, propertyValue;
            size_t control = kNone;
            if (!take("name", propertyName, control) || !take("value", propertyValue, control)) return false;
            Order(propertyControl_, control);
            // Properties are pushed as their tags open, so they land in the shared vector in file
            // order, inside their comp's range.
            netlist_.properties.push_back({propertyName, propertyValue});
            break;
        }
        case Role::Net: {
            const Attribute* code = find("code");
            net_.hasCode = code != nullptr;
            if (code && !value(code->start, code->end, true, net_.code)) return false;
            // codeAt is the code value's offset, or the tag name's offset when there is no code,
            // in which case hasCode is false.
            net_.codeAt = static_cast<uint32_t>(code ? code->start : tagAt);
            // Both name and class note into netNameControl_, so the first of them to hold a
            // control sets it.
            if (!take("name", net_.name, netNameControl_) || !take("class", net_.netClass, netNameControl_)) {
                return false;
            }
            break;
        }
        case Role::Node: {
            KicadNode node;
            Text type;
            size_t control = kNone;
            if (!take("ref", node.ref, control) || !take("pin", node.pin, control) ||
                !take("pinfunction", node.pinfunction, control)) {
                return false;
            }
            // pintype is decoded but, unlike the other node attributes, never offered as a control
            // position.
            if (const Attribute* t = find("pintype"); t && !value(t->start, t->end, true, type)) return false;
            node.type = KicadPinType(netlist_.view(type));
            Order(nodeControl_, control);
            netlist_.nodes.push_back(node);
            break;
        }
        default: break;
    }
    // startTag stopped on '>' or '/'. A '/' must be followed at once by '>' to make an empty
    // element, which closes straight away.
    if (text_[pos_] == '/') {
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '>') return false;
        pos_ += 2;
        return end(role);
    }
    ++pos_;  // '>'
    // The content: texts and child elements, up to the end tag.
    const size_t contentAt = pos_;
    bool children = false;
    for (;;) {
        const size_t lt = text_.find('<', pos_);
        // Text between tags is checked for references even when no slot keeps it.
        if (lt == kNone || !checked(pos_, lt)) return false;
        pos_ = lt + 1;
        if (pos_ >= text_.size()) return false;
        if (text_[pos_] == '/') {
            // The end tag must be exactly "</name>" with no white space; <comp> closed by </comps>
            // fails because 's' is found where '>' must be.
            if (text_.compare(pos_ + 1, name.size(), name) != 0 || pos_ + 1 + name.size() >= text_.size() ||
                text_[pos_ + 1 + name.size()] != '>') {
                return false;
            }
            if (slot != nullptr && !children) {
                // Text of white space alone is no text.
                size_t i = contentAt;
                while (i < lt && IsSpace(text_[i])) ++i;
                // Blank content keeps nothing, so the slot keeps its reset empty text while seen
                // stays true, and later elements of the same name stay skipped.
                if (i < lt) {
                    if (!value(contentAt, lt, false, slot->text)) return false;
                    slot->at = contentAt;
                }
            }
            // Steps past the '/', the name and the '>'.
            pos_ += 2 + name.size();
            return end(role);
        }
        if (slot != nullptr) return false;  // a text with markup inside
        children = true;
        // A '<' that starts a comment, an instruction or CDATA reaches startTag here and fails its
        // name check, sending the file to the other reader.
        if (!element(role, depth + 1)) return false;
    }
}

// Commits each record when its element closes, after all its children have been read.
bool StreamReader::end(Role role) {
    switch (role) {
        case Role::Sheet:
            // A sheet chosen later, such as the root after a first sheet, overwrites the copy kept
            // from before.
            if (chosen_) {
                for (int i = 0; i < 5; ++i) chosenTitle_[i] = title_[i];
                for (int i = 0; i < 4; ++i) chosenComment_[i] = comments_[i];
                chosenCommentControl_ = commentControl_;
            }
            break;
        case Role::Design: {
            // Control offsets are taken from the title texts in title, date, rev, company, source
            // order, and then from the comments.
            for (int i = 0; i < 5; ++i) offer(titleControl_, chosenTitle_[i].text, chosenTitle_[i].at);
            Order(titleControl_, chosenCommentControl_);
            Text* const fields[] = {&netlist_.title, &netlist_.date, &netlist_.rev, &netlist_.company, &netlist_.source};
            for (int i = 0; i < 5; ++i) *fields[i] = chosenTitle_[i].text;
            for (int i = 0; i < 4; ++i) netlist_.comments[i] = chosenComment_[i];
            break;
        }
        case Role::Field:
            // Pushed at close because a field's text arrives in its content, after its start tag.
            netlist_.fields.push_back({fieldName_, fieldText_.text});
            offer(fieldControl_, fieldText_.text, fieldText_.at);
            break;
        case Role::Comp: {
            comp_.ref = ref_;
            comp_.value = value_.text;
            comp_.footprint = footprint_.text;
            comp_.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - comp_.firstField;
            comp_.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - comp_.firstProperty;
            offer(compControl_, value_.text, value_.at);
            offer(compControl_, footprint_.text, footprint_.at);
            Order(compControl_, fieldControl_);
            Order(compControl_, propertyControl_);
            // componentControl_ keeps the first component that noted a control, in file order.
            Order(componentControl_, compControl_);
            netlist_.components.push_back(comp_);
            break;
        }
        case Role::Net:
            net_.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - net_.firstNode;
            // Within a net the name and class count before its nodes, and the first net with any
            // of them sets netControl_.
            Order(netNameControl_, nodeControl_);
            Order(netControl_, netNameControl_);
            netlist_.nets.push_back(net_);
            break;
        default: break;
    }
    return true;
}

bool StreamReader::read() {
    // An XML declaration first, then the root element and nothing after it.
    if (text_.substr(0, 6) == "<?xml ") {
        const size_t close = text_.find("?>");
        // Any '<' inside the declaration, or before its "?>", makes the read give up.
        if (close == kNone || text_.find('<', 1) < close) return false;
        pos_ = close + 2;
    }
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    // Only white space may come between the declaration and the root, so a comment or document
    // type there gives up.
    if (text_.compare(pos_, 7, "<export") != 0) return false;
    // element() expects the cursor just past the '<'.
    ++pos_;
    if (!element(Role::Document, 0)) return false;
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    // Only white space may follow the root element.
    if (pos_ != text_.size()) return false;
    netlist_.designSource = designSource_.text;
    // Title controls take precedence over component controls, and component controls over net
    // controls, by the order of these calls.
    Order(netlist_.firstControlAt, titleControl_);
    Order(netlist_.firstControlAt, componentControl_);
    Order(netlist_.firstControlAt, netControl_);
    return true;
}

}  // namespace

// Records pushed into netlist before a failure stay there; the result says only whether the whole
// document was read.
bool ReadKicadXmlStream(std::string_view text, KicadNetlist& netlist) {
    StreamReader reader(text, netlist);
    return reader.read();
}

}  // namespace zorvik
