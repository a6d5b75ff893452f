// KiCad's s-expression netlist: "(export (version ...) (design ...)
// (components ...) (nets ...))". Version "D" files quote a value only when it
// needs quoting, leave bare atoms raw (a backslash outside quotes is an
// ordinary character) and write "~" for an empty value; later versions quote
// every value. Inside quotes the escapes are \" \\ \n and \r.
//
// The file is read in one pass that keeps no tree: each list learns from its
// parent's role and its own keyword (its first atom) what it is, and hands
// the texts it holds straight to the record being read. The lists that mean
// nothing here are only checked. Where the file names a thing twice, the
// first list of the name counts, and a text is the first atom after the
// keyword, past any lists before it.
#include <array>
#include <cstdint>
#include <string_view>

#include "kicad_netlist.h"
#include "source_position.h"

namespace zorvik {
namespace {

constexpr size_t kNone = std::string_view::npos;

// What a list is, from its parent's role and its keyword.
enum class Role {
    Top, Export, Skip, Text,
    Design, Sheet, TitleBlock, Comment,
    Components, Comp, Fields, Field, Property,
    Nets, Net, Node,
};

// A text a record takes from the first list of a name: whether that list was
// seen, whether it held an atom, and the atom with its place.
struct Slot {
    bool seen = false;
    bool hasAtom = false;
    Text text;
    size_t at = 0;
};

// The first text, in the order the texts are taken, that holds a control
// character, for the notice; kept per group so that a record can note its
// own texts before those of its parts.
struct FirstControl {
    size_t at = kNone;
};

struct TitleBlock {
    Slot title, date, rev, company, source;
    Text comments[4];
    bool hasComment[4] = {};
    FirstControl commentControl;
};

struct Sheet {
    Slot number, name;
    bool hasBlock = false;
    TitleBlock block;
};

class Reader {
public:
    Reader(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error)
        : path_(path), text_(text), netlist_(netlist), error_(error) {}

    bool read() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte order mark
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '(') {
            return fail(pos_, "found " + found(pos_) + ", expected '(' at the start of the netlist");
        }
        const size_t open = pos_;
        if (!list(0, Role::Top)) return false;
        const size_t end = pos_ - 1;
        skipSpace();
        if (pos_ < text_.size()) {
            return fail(pos_, "found " + found(pos_) + " after the end of the netlist, expected end of file; the '(' at " +
                                  LineAndColumn(text_.data(), open) + " is closed at " + LineAndColumn(text_.data(), end));
        }
        if (rootKeyword_ != "export") {
            return fail(open, "not a KiCad netlist: found (" + rootKeyword_ + " ...), expected (export ...)");
        }
        return true;
    }

private:
    // An atom as it stands: [start, end) of its bytes inside any quotes.
    struct Atom {
        size_t at = 0;  // its first byte, the quote of a quoted atom
        size_t start = 0, end = 0;
        bool quoted = false;
        bool escaped = false;  // holds \" \\ \n or \r
    };

    // What stands at `at`, in words.
    std::string found(size_t at) const {
        if (at >= text_.size()) return "end of file";
        const auto c = static_cast<unsigned char>(text_[at]);
        if (c == '"') return "a text";
        if (c < 0x20 || c == 0x7F) return "a control character";
        size_t end = at;
        while (end < text_.size() && end - at < 24 && !IsDelimiter(text_[end])) ++end;
        if (end == at) end = at + 1;
        return "'" + std::string(text_.substr(at, end - at)) + (end < text_.size() && !IsDelimiter(text_[end]) ? "...'" : "'");
    }

    // Bytes by what they do: end a bare atom, or count as space between items.
    static constexpr uint8_t kDelimiter = 1, kSpace = 2;
    static constexpr auto kKinds = [] {
        std::array<uint8_t, 256> kinds{};
        for (unsigned char c : {'(', ')', '"', ' ', '\t', '\r', '\n'}) kinds[c] |= kDelimiter;
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) kinds[c] |= kSpace;
        return kinds;
    }();
    static bool IsDelimiter(char c) { return kKinds[static_cast<unsigned char>(c)] & kDelimiter; }

    bool fail(size_t at, const std::string& message) {
        error_ = path_ + ":" + LineAndColumn(text_.data(), at) + ": " + message;
        return false;
    }

    void skipSpace() {
        const char* p = text_.data() + pos_;
        const char* const end = text_.data() + text_.size();
        while (p < end && (kKinds[static_cast<unsigned char>(*p)] & kSpace)) ++p;
        pos_ = static_cast<size_t>(p - text_.data());
    }

    bool atom(Atom& a) {
        a.at = pos_;
        const char* const data = text_.data();
        const size_t size = text_.size();
        size_t i = pos_;
        if (data[i] != '"') {
            a.start = i;
            while (i < size && !IsDelimiter(data[i])) ++i;
            a.end = pos_ = i;
            return true;
        }
        a.quoted = true;
        a.start = ++i;
        for (; i < size; ++i) {
            const char c = data[i];
            if (c == '"') {
                a.end = i;
                pos_ = i + 1;
                return true;
            }
            if (c == '\\' && i + 1 < size) {
                const char next = data[i + 1];
                if (next == '"' || next == '\\' || next == 'n' || next == 'r') {
                    a.escaped = true;
                    ++i;
                }
            }
        }
        pos_ = i;
        return fail(pos_, "found end of file, expected '\"' to close the text that starts at " +
                              LineAndColumn(text_.data(), a.at));
    }

    // The bytes of an atom that holds escapes, with them undone.
    std::string decode(const Atom& a) const {
        std::string out;
        for (size_t i = a.start; i < a.end; ++i) {
            char c = text_[i];
            if (c == '\\' && i + 1 < a.end) {
                const char next = text_[i + 1];
                if (next == '"' || next == '\\') c = next, ++i;
                else if (next == 'n') c = '\n', ++i;
                else if (next == 'r') c = '\r', ++i;
            }
            out += c;
        }
        return out;
    }
    // The atom's value, where KiCad's bare "~" is an empty one.
    Text textOf(const Atom& a) {
        if (a.escaped) return netlist_.keep(decode(a));
        if (!a.quoted && a.end - a.start == 1 && text_[a.start] == '~') return {};
        return KicadNetlist::inFile(a.start, a.end - a.start);
    }
    std::string_view keywordOf(const Atom& a) {
        if (a.escaped) return scratch_ = decode(a);
        if (!a.quoted && a.end - a.start == 1 && text_[a.start] == '~') return {};
        return text_.substr(a.start, a.end - a.start);
    }

    // The role of a list with `keyword` inside a list of role `parent`, and
    // the slot that takes its text, if any.
    Role roleOf(Role parent, std::string_view keyword, Slot*& slot);

    void begin(Role role, size_t open);
    void end(Role role);

    // The list that opens at pos_, of depth `depth`, inside a list of role
    // `parent`.
    bool list(int depth, Role parent) {
        if (depth > kMaxDepth) return fail(pos_, "the netlist is nested too deeply");
        const size_t open = pos_++;
        Role role = Role::Skip;
        Slot* slot = nullptr;
        bool first = true;
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size()) {
                return fail(pos_, "found end of file, expected ')' to close the '(' at " +
                                      LineAndColumn(text_.data(), open) + "; is the file cut short?");
            }
            const char c = text_[pos_];
            if (c == ')') {
                if (first) {
                    role = roleOf(parent, {}, slot);
                    begin(role, open);
                }
                ++pos_;
                end(role);
                return true;
            }
            if (c == '(') {
                if (first) {
                    role = roleOf(parent, {}, slot);
                    begin(role, open);
                    first = false;
                }
                if (!list(depth + 1, role)) return false;
                continue;
            }
            Atom a;
            if (!atom(a)) return false;
            if (first) {
                role = roleOf(parent, keywordOf(a), slot);
                begin(role, open);
                first = false;
            } else if (slot != nullptr && !slot->hasAtom) {
                slot->hasAtom = true;
                slot->text = textOf(a);
                slot->at = a.at;
            }
        }
    }

    void offer(FirstControl& first, const Slot& slot) {
        if (first.at == kNone && slot.hasAtom && HoldsControlOnceUnescaped(netlist_.view(slot.text))) first.at = slot.at;
    }
    void note(const Slot& slot) {
        if (slot.hasAtom) netlist_.note(slot.text, slot.at);
    }
    void note(const FirstControl& first) {
        if (netlist_.firstControlAt == kNone) netlist_.firstControlAt = first.at;
    }

    static constexpr int kMaxDepth = 200;
    const std::string& path_;
    std::string_view text_;
    KicadNetlist& netlist_;
    std::string& error_;
    size_t pos_ = 0;
    std::string rootKeyword_;
    std::string scratch_;

    // The records being read; no record of a kind lies inside another.
    Sheet sheet_;
    Sheet root_;  // the sheet whose title block counts
    bool haveRoot_ = false, rootFound_ = false;
    KicadComponent comp_;
    Slot ref_, value_, footprint_;
    bool fieldsSeen_ = false;
    FirstControl fieldControl_, propertyControl_;
    Slot pairName_, pairValue_;
    Slot commentNumber_, commentValue_;
    KicadNet net_;
    size_t netAt_ = 0;
    Slot code_, name_, class_;
    Slot designSource_;  // the root schematic the design names
    FirstControl nodeControl_;
    Slot nodeRef_, nodePin_, nodeFunction_, nodeType_;
};

// The first list of a name fills its slot; a later one is only checked.
Role Take(Slot& s, Slot*& slot) {
    if (s.seen) return Role::Skip;
    s.seen = true;
    slot = &s;
    return Role::Text;
}

Role Reader::roleOf(Role parent, std::string_view keyword, Slot*& slot) {
    slot = nullptr;
    switch (parent) {
        case Role::Top:
            rootKeyword_ = keyword;
            return keyword == "export" ? Role::Export : Role::Skip;
        case Role::Export:
            if (keyword == "design") return Role::Design;
            if (keyword == "components") return Role::Components;
            if (keyword == "nets") return Role::Nets;
            return Role::Skip;
        case Role::Design:
            if (keyword == "source") return Take(designSource_, slot);
            return keyword == "sheet" && !rootFound_ ? Role::Sheet : Role::Skip;
        case Role::Sheet:
            if (keyword == "number") return Take(sheet_.number, slot);
            if (keyword == "name") return Take(sheet_.name, slot);
            if (keyword == "title_block" && !sheet_.hasBlock) {
                sheet_.hasBlock = true;
                return Role::TitleBlock;
            }
            return Role::Skip;
        case Role::TitleBlock:
            if (keyword == "title") return Take(sheet_.block.title, slot);
            if (keyword == "date") return Take(sheet_.block.date, slot);
            if (keyword == "rev") return Take(sheet_.block.rev, slot);
            if (keyword == "company") return Take(sheet_.block.company, slot);
            if (keyword == "source") return Take(sheet_.block.source, slot);
            return keyword == "comment" ? Role::Comment : Role::Skip;
        case Role::Comment:
            if (keyword == "number") return Take(commentNumber_, slot);
            if (keyword == "value") return Take(commentValue_, slot);
            return Role::Skip;
        case Role::Components:
            return keyword == "comp" ? Role::Comp : Role::Skip;
        case Role::Comp:
            if (keyword == "ref") return Take(ref_, slot);
            if (keyword == "value") return Take(value_, slot);
            if (keyword == "footprint") return Take(footprint_, slot);
            if (keyword == "fields" && !fieldsSeen_) {
                fieldsSeen_ = true;
                return Role::Fields;
            }
            return keyword == "property" ? Role::Property : Role::Skip;
        case Role::Fields:
            if (keyword != "field") return Role::Skip;
            slot = &pairValue_;  // (field (name "MPN") "X7R"): the text follows the name
            return Role::Field;
        case Role::Field:
            return keyword == "name" ? Take(pairName_, slot) : Role::Skip;
        case Role::Property:
            if (keyword == "name") return Take(pairName_, slot);
            if (keyword == "value") return Take(pairValue_, slot);
            return Role::Skip;
        case Role::Nets:
            return keyword == "net" ? Role::Net : Role::Skip;
        case Role::Net:
            if (keyword == "code") return Take(code_, slot);
            if (keyword == "name") return Take(name_, slot);
            if (keyword == "class") return Take(class_, slot);
            return keyword == "node" ? Role::Node : Role::Skip;
        case Role::Node:
            if (keyword == "ref") return Take(nodeRef_, slot);
            if (keyword == "pin") return Take(nodePin_, slot);
            if (keyword == "pinfunction") return Take(nodeFunction_, slot);
            if (keyword == "pintype") return Take(nodeType_, slot);
            return Role::Skip;
        case Role::Skip:
        case Role::Text:
            return Role::Skip;
    }
    return Role::Skip;
}

void Reader::begin(Role role, size_t open) {
    switch (role) {
        case Role::Sheet: sheet_ = Sheet{}; break;
        case Role::Comment: commentNumber_ = commentValue_ = Slot{}; break;
        case Role::Comp:
            comp_ = KicadComponent{};
            comp_.at = static_cast<uint32_t>(open);
            comp_.firstField = static_cast<uint32_t>(netlist_.fields.size());
            comp_.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
            ref_ = value_ = footprint_ = Slot{};
            fieldsSeen_ = false;
            fieldControl_ = propertyControl_ = FirstControl{};
            break;
        case Role::Field:
        case Role::Property: pairName_ = pairValue_ = Slot{}; break;
        case Role::Net:
            net_ = KicadNet{};
            net_.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
            netAt_ = open;
            code_ = name_ = class_ = Slot{};
            nodeControl_ = FirstControl{};
            break;
        case Role::Node: nodeRef_ = nodePin_ = nodeFunction_ = nodeType_ = Slot{}; break;
        default: break;
    }
}

void Reader::end(Role role) {
    switch (role) {
        case Role::Comment: {
            const std::string_view number = netlist_.view(commentNumber_.text);
            if (number.size() == 1 && number[0] >= '1' && number[0] <= '4') {
                sheet_.block.comments[number[0] - '1'] = commentValue_.text;
                sheet_.block.hasComment[number[0] - '1'] = true;
                offer(sheet_.block.commentControl, commentValue_);
            }
            break;
        }
        case Role::Sheet:
            // The root sheet is number 1 (named "/"); without one, the first sheet.
            if (!haveRoot_) root_ = sheet_;
            haveRoot_ = true;
            if (netlist_.view(sheet_.number.text) == "1" || netlist_.view(sheet_.name.text) == "/") {
                root_ = sheet_;
                rootFound_ = true;
            }
            break;
        case Role::Design: {
            if (haveRoot_ && root_.hasBlock) {
                const TitleBlock& b = root_.block;
                netlist_.title = b.title.text;
                netlist_.date = b.date.text;
                netlist_.rev = b.rev.text;
                netlist_.company = b.company.text;
                netlist_.source = b.source.text;
                for (const Slot* s : {&b.title, &b.date, &b.rev, &b.company, &b.source}) note(*s);
                for (int i = 0; i < 4; ++i) {
                    if (b.hasComment[i]) netlist_.comments[i] = b.comments[i];
                }
                note(b.commentControl);
            }
            haveRoot_ = rootFound_ = false;
            netlist_.designSource = designSource_.text;
            break;
        }
        case Role::Field:
        case Role::Property:
            (role == Role::Field ? netlist_.fields : netlist_.properties).push_back({pairName_.text, pairValue_.text});
            // The value is taken before the name, as the reader always has.
            offer(role == Role::Field ? fieldControl_ : propertyControl_, pairValue_);
            offer(role == Role::Field ? fieldControl_ : propertyControl_, pairName_);
            break;
        case Role::Comp:
            comp_.ref = ref_.text;
            if (ref_.text.length() > 0) comp_.at = static_cast<uint32_t>(ref_.at);
            comp_.value = value_.text;
            comp_.footprint = footprint_.text;
            comp_.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - comp_.firstField;
            comp_.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - comp_.firstProperty;
            note(ref_);
            note(value_);
            note(footprint_);
            note(fieldControl_);
            note(propertyControl_);
            netlist_.components.push_back(comp_);
            break;
        case Role::Node:
            netlist_.nodes.push_back({nodeRef_.text, nodePin_.text, nodeFunction_.text,
                                      KicadPinType(netlist_.view(nodeType_.text))});
            offer(nodeControl_, nodeRef_);
            offer(nodeControl_, nodePin_);
            offer(nodeControl_, nodeFunction_);
            break;
        case Role::Net:
            net_.hasCode = code_.hasAtom;
            net_.code = code_.text;
            net_.codeAt = static_cast<uint32_t>(code_.hasAtom ? code_.at : netAt_);
            net_.name = name_.text;
            net_.netClass = class_.text;
            net_.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - net_.firstNode;
            note(name_);
            note(class_);
            note(nodeControl_);
            netlist_.nets.push_back(net_);
            break;
        default: break;
    }
}

}  // namespace

bool ReadKicadSexpr(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error) {
    Reader reader(path, text, netlist, error);
    return reader.read();
}

}  // namespace zorvik
