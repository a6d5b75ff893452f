// KiCad's s-expression netlist: "(export (version ...) (design ...)
// (components ...) (nets ...))". Version "D" files quote a value only when it
// needs quoting, leave bare atoms raw (a backslash outside quotes is an
// ordinary character) and write "~" for an empty value; later versions quote
// every value. Inside quotes the escapes are \" \\ \n and \r.
//
// The file is read in one pass that keeps no tree: a small cursor walks the
// lists (enter a list, read its keyword, read an atom, skip the rest), and
// each kind of record is read by one function that knows which lists it
// holds and hands their texts straight to the record. The lists that mean
// nothing here are only checked. Where the file names a thing twice, the
// first list of the name counts, and a text is the first atom after the
// keyword, past any lists before it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kicad_netlist.h"
#include "run/text/escaped_text.h"
#include "run/text/source_fault.h"
#include "run/text/text_start.h"

namespace zorvik {
namespace {

constexpr size_t kNone = std::string_view::npos;

// An atom as it stands: [start, end) of its bytes inside any quotes.
struct Atom {
    size_t at = 0;  // its first byte, the quote of a quoted atom
    size_t start = 0, end = 0;
    bool quoted = false;
    bool escaped = false;  // holds \" \\ \n or \r
};

// The lists and atoms of the file in their order, and the faults of its
// grammar. It knows nothing of what a list means.
class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {
        pos_ = ByteOrderMarkLength(s_);
    }

    enum class Next { List, Close, Atom, End };

    // What stands next, past any blanks. (It and the two readers of atoms
    // run for every item of the file, and are kept inline.)
    [[gnu::always_inline]] Next next() {
        const char* p = s_.data() + pos_;
        const char* const end = s_.data() + s_.size();
        while (p < end && (kKinds[static_cast<unsigned char>(*p)] & kSpace)) ++p;
        pos_ = static_cast<size_t>(p - s_.data());
        if (p == end) return Next::End;
        return *p == '(' ? Next::List : *p == ')' ? Next::Close : Next::Atom;
    }
    size_t pos() const { return pos_; }

    // Into the list that opens at pos_; `open` is its '('.
    bool enter(size_t& open) {
        if (depth_ > kMaxDepth) return fail(pos_, "the netlist is nested too deeply");
        open = pos_++;
        ++depth_;
        return true;
    }
    // Past the ')' at pos_, which closes the list that opened at `open`.
    void leave(size_t open) {
        ++pos_;
        --depth_;
        lastOpen_ = open;
        lastClose_ = pos_ - 1;
    }
    // The list that opened at `open` has no ')'.
    [[gnu::noinline]] bool unclosed(size_t open) {
        return fail(pos_, "found end of file, expected ')' to close the '(' at " + placeWords(open) +
                              "; is the file cut short?");
    }

    // The list's keyword, its first atom; empty when a list or its end comes first.
    bool keyword(std::string_view& word) {
        word = {};
        if (next() != Next::Atom) return true;
        Atom a;
        if (!atom(a)) return false;
        if (a.escaped) {
            word = scratch_ = decode(a);
        } else if (!(!a.quoted && a.end - a.start == 1 && s_[a.start] == '~')) {
            word = s_.substr(a.start, a.end - a.start);
        }
        return true;
    }

    // The atom at pos_.
    [[gnu::always_inline]] bool atom(Atom& a) {
        a = Atom{};
        a.at = pos_;
        const char* const data = s_.data();
        const size_t size = s_.size();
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
        return unclosedText(a.at);
    }

    // Past the atom at pos_, which nothing takes.
    [[gnu::always_inline]] bool pass() {
        const char* const data = s_.data();
        const size_t size = s_.size();
        size_t i = pos_;
        if (data[i] != '"') {
            while (i < size && !IsDelimiter(data[i])) ++i;
            pos_ = i;
            return true;
        }
        const size_t at = i;
        for (++i; i < size; ++i) {
            const char c = data[i];
            if (c == '"') {
                pos_ = i + 1;
                return true;
            }
            if (c == '\\' && i + 1 < size) {
                const char next = data[i + 1];
                if (next == '"' || next == '\\' || next == 'n' || next == 'r') ++i;
            }
        }
        pos_ = i;
        return unclosedText(at);
    }
    // The quoted text that starts at `at` has no closing quote.
    [[gnu::noinline]] bool unclosedText(size_t at) {
        return fail(pos_, "found end of file, expected '\"' to close the text that starts at " + placeWords(at));
    }

    // The rest of the list that opened at `open`, with the lists in it, and its ')'.
    bool skip(size_t open) {
        for (;;) {
            switch (next()) {
                case Next::End: return unclosed(open);
                case Next::Close: leave(open); return true;
                case Next::List: {
                    size_t inner = 0;
                    if (!enter(inner) || !skip(inner)) return false;
                    break;
                }
                case Next::Atom:
                    if (!pass()) return false;
                    break;
            }
        }
    }

    // The bytes of an atom that holds escapes, with them undone.
    std::string decode(const Atom& a) const {
        std::string out;
        for (size_t i = a.start; i < a.end; ++i) {
            char c = s_[i];
            if (c == '\\' && i + 1 < a.end) {
                const char next = s_[i + 1];
                if (next == '"' || next == '\\') c = next, ++i;
                else if (next == 'n') c = '\n', ++i;
                else if (next == 'r') c = '\r', ++i;
            }
            out += c;
        }
        return out;
    }

    // What stands at `at`, in words.
    std::string found(size_t at) const {
        if (at >= s_.size()) return "end of file";
        const auto c = static_cast<unsigned char>(s_[at]);
        if (c == '"') return "a text";
        if (c < 0x20 || c == 0x7F) return "a control character";
        size_t end = at;
        while (end < s_.size() && end - at < 24 && !IsDelimiter(s_[end])) ++end;
        if (end == at) end = at + 1;
        return "'" + std::string(s_.substr(at, end - at)) + (end < s_.size() && !IsDelimiter(s_[end]) ? "...'" : "'");
    }
    std::string placeWords(size_t at) const {
        const TextPlace p = PlaceOf(s_, at);
        return std::to_string(p.line) + ":" + std::to_string(p.column);
    }
    bool fail(size_t at, std::string words) {
        fault_ = FaultAt(s_, at, std::move(words));
        return false;
    }
    std::optional<SourceFault>& fault() { return fault_; }
    // Where, in the atom at `at`, the first character lies that becomes a
    // control character once read: a raw one, "\n" or "\r" in quotes, or
    // KiCad's {return} or {tab}; `at` when none is seen as written.
    size_t controlPlace(size_t at) const {
        const bool quoted = s_[at] == '"';
        const size_t from = quoted ? at + 1 : at;
        const std::string_view rest = s_.substr(from);
        for (size_t i = 0; i < rest.size(); ++i) {
            const char c = rest[i];
            if (quoted ? c == '"' : IsDelimiter(c)) break;
            if (IsControlCharacter(static_cast<unsigned char>(c))) return from + i;
            if (quoted && c == '\\' && i + 1 < rest.size()) {
                if (rest[i + 1] == 'n' || rest[i + 1] == 'r') return from + i;
                if (rest[i + 1] == '"' || rest[i + 1] == '\\') ++i;
            } else if (c == '{' && ControlEscapeAt(rest, i)) {
                return from + i;
            }
        }
        return at;
    }
    // The '(' and ')' of the list closed last.
    size_t lastOpen() const { return lastOpen_; }
    size_t lastClose() const { return lastClose_; }

private:
    // Bytes by what they do: end a bare atom, or count as space between items.
    static constexpr uint8_t kDelimiter = 1, kSpace = 2;
    static constexpr auto kKinds = [] {
        std::array<uint8_t, 256> kinds{};
        for (unsigned char c : {'(', ')', '"', ' ', '\t', '\r', '\n'}) kinds[c] |= kDelimiter;
        for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) kinds[c] |= kSpace;
        return kinds;
    }();
    static bool IsDelimiter(char c) { return kKinds[static_cast<unsigned char>(c)] & kDelimiter; }
    static constexpr int kMaxDepth = 200;

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
    size_t lastOpen_ = 0, lastClose_ = 0;
    std::string scratch_;
    std::optional<SourceFault> fault_;
};

// A text a record takes from the first list of a name: whether that list
// was seen, whether its text has been found, the text and its place.
struct TextSlot {
    bool seen = false;
    bool found = false;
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
    TextSlot title, date, rev, company, source;
    Text comments[4];
    bool hasComment[4] = {};
    FirstControl commentControl;
};

struct Sheet {
    TextSlot number, name;
    bool hasBlock = false;
    TitleBlock block;
};

// One function per kind of list; each is called past the list's keyword
// and reads the list to its end.
class Reader {
public:
    Reader(std::string_view text, KicadNetlist& netlist) : s_(text), cur_(text), netlist_(netlist) {}

    std::optional<SourceFault> read() {
        if (cur_.next() != Cursor::Next::List) {
            cur_.fail(cur_.pos(), "found " + cur_.found(cur_.pos()) + ", expected '(' at the start of the netlist");
            return cur_.fault();
        }
        size_t open = 0;
        std::string_view keyword;
        if (!cur_.enter(open) || !cur_.keyword(keyword)) return cur_.fault();
        const std::string root(keyword);
        if (!(root == "export" ? exportList(open) : cur_.skip(open))) return cur_.fault();
        if (cur_.next() != Cursor::Next::End) {
            cur_.fail(cur_.pos(), "found " + cur_.found(cur_.pos()) +
                                      " after the end of the netlist, expected end of file; the '(' at " +
                                      cur_.placeWords(open) + " is closed at " + cur_.placeWords(cur_.lastClose()));
            return cur_.fault();
        }
        if (root != "export") {
            cur_.fail(open, "not a KiCad netlist: found (" + root + " ...), expected (export ...)");
            return cur_.fault();
        }
        return std::nullopt;
    }

private:
    // The items of the list that opened at `open`, past its keyword, to its
    // end: `onList(keyword, open)` reads each list in it, `onAtom` sees each atom.
    template <typename OnList, typename OnAtom>
    bool items(size_t open, OnList onList, OnAtom onAtom) {
        for (;;) {
            switch (cur_.next()) {
                case Cursor::Next::End: return cur_.unclosed(open);
                case Cursor::Next::Close: cur_.leave(open); return true;
                case Cursor::Next::List: {
                    size_t inner = 0;
                    std::string_view keyword;
                    if (!cur_.enter(inner) || !cur_.keyword(keyword) || !onList(keyword, inner)) return false;
                    break;
                }
                case Cursor::Next::Atom:
                    if constexpr (std::is_same_v<OnAtom, std::nullptr_t>) {
                        if (!cur_.pass()) return false;
                    } else {
                        Atom a;
                        if (!cur_.atom(a)) return false;
                        onAtom(a);
                    }
                    break;
            }
        }
    }
    // The lists of the list that opened at `open`; its atoms mean nothing.
    template <typename OnList>
    bool lists(size_t open, OnList onList) {
        return items(open, onList, nullptr);
    }

    // The atom's value, where KiCad's bare "~" is an empty one.
    Text textOf(const Atom& a) {
        if (a.escaped) return netlist_.keep(cur_.decode(a));
        if (!a.quoted && a.end - a.start == 1 && s_[a.start] == '~') return {};
        return KicadNetlist::inFile(a.start, a.end - a.start);
    }
    // The first atom of the list into `slot`.
    bool text(TextSlot& slot, size_t open) {
        return items(
            open, [&](std::string_view, size_t inner) { return cur_.skip(inner); },
            [&](const Atom& a) {
                if (!slot.found) {
                    slot.found = true;
                    slot.text = textOf(a);
                    slot.at = a.at;
                }
            });
    }
    // The first list of a name fills its slot; a later one is only checked.
    bool take(TextSlot& slot, size_t open) {
        if (slot.seen) return cur_.skip(open);
        slot.seen = true;
        return text(slot, open);
    }

    // `first` is the place of the first control character of the texts
    // offered to it, in the order offered.
    void offer(size_t& first, const TextSlot& slot) {
        if (first == kNone && slot.found && HoldsControlOnceUnescaped(netlist_.view(slot.text))) {
            first = cur_.controlPlace(slot.at);
        }
    }
    void offer(FirstControl& first, const TextSlot& slot) { offer(first.at, slot); }
    void note(const TextSlot& slot) { offer(netlist_.firstControlAt, slot); }
    void note(const FirstControl& first) {
        if (netlist_.firstControlAt == kNone) netlist_.firstControlAt = first.at;
    }

    bool exportList(size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "design") return design(inner);
            if (keyword == "components") return components(inner);
            if (keyword == "nets") return nets(inner);
            if (keyword == "variants") return designVariants(inner);
            return cur_.skip(inner);
        });
    }

    // KiCad 10's list of the design's variants:
    // (variants (variant (name "H0") (description "...")) ...).
    bool designVariants(size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword != "variant") return cur_.skip(inner);
            TextSlot name;
            const bool ok = lists(inner, [&](std::string_view k, size_t item) {
                return k == "name" ? take(name, item) : cur_.skip(item);
            });
            if (ok && name.found) netlist_.variantNames.push_back(name.text);
            return ok;
        });
    }

    // A component's variants, KiCad 10: (variants (variant (name "H0")
    // (property (name "dnp") (value "1")) (fields (field (name "MPN") "X")))).
    bool componentVariants(FirstControl& control, size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword != "variant") return cur_.skip(inner);
            TextSlot name;
            const size_t first = netlist_.variantValues.size();
            const auto value = [&](bool field, size_t at) {
                TextSlot n, v;
                if (!pairTexts(field, control, at, n, v)) return false;
                netlist_.variantValues.push_back({Text{}, n.text, v.text, field});
                return true;
            };
            const bool ok = lists(inner, [&](std::string_view k, size_t item) {
                if (k == "name") return take(name, item);
                if (k == "property") return value(false, item);
                if (k == "fields") {
                    return lists(item, [&](std::string_view f, size_t field) {
                        return f == "field" ? value(true, field) : cur_.skip(field);
                    });
                }
                return cur_.skip(item);
            });
            for (size_t i = first; i < netlist_.variantValues.size(); ++i) netlist_.variantValues[i].variant = name.text;
            return ok;
        });
    }

    // (design (source ...) (sheet ...) ...): the title block of the root
    // sheet, number 1 (named "/"), or without one of the first sheet.
    bool design(size_t open) {
        Sheet root;
        bool haveRoot = false, rootFound = false;
        const bool ok = lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "source") return take(designSource_, inner);
            if (keyword != "sheet" || rootFound) return cur_.skip(inner);
            Sheet sheet;
            if (!this->sheet(sheet, inner)) return false;
            if (!haveRoot) root = sheet;
            haveRoot = true;
            if (netlist_.view(sheet.number.text) == "1" || netlist_.view(sheet.name.text) == "/") {
                root = sheet;
                rootFound = true;
            }
            return true;
        });
        if (!ok) return false;
        if (haveRoot && root.hasBlock) {
            const TitleBlock& b = root.block;
            netlist_.title = b.title.text;
            netlist_.date = b.date.text;
            netlist_.rev = b.rev.text;
            netlist_.company = b.company.text;
            netlist_.source = b.source.text;
            for (const TextSlot* s : {&b.title, &b.date, &b.rev, &b.company, &b.source}) note(*s);
            for (int i = 0; i < 4; ++i) {
                if (b.hasComment[i]) netlist_.comments[i] = b.comments[i];
            }
            note(b.commentControl);
        }
        netlist_.designSource = designSource_.text;
        return true;
    }

    bool sheet(Sheet& sheet, size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "number") return take(sheet.number, inner);
            if (keyword == "name") return take(sheet.name, inner);
            if (keyword == "title_block" && !sheet.hasBlock) {
                sheet.hasBlock = true;
                return titleBlock(sheet.block, inner);
            }
            return cur_.skip(inner);
        });
    }

    bool titleBlock(TitleBlock& b, size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "title") return take(b.title, inner);
            if (keyword == "date") return take(b.date, inner);
            if (keyword == "rev") return take(b.rev, inner);
            if (keyword == "company") return take(b.company, inner);
            if (keyword == "source") return take(b.source, inner);
            if (keyword == "comment") return comment(b, inner);
            return cur_.skip(inner);
        });
    }

    // (comment (number "1") (value "..."))
    bool comment(TitleBlock& b, size_t open) {
        TextSlot number, value;
        const bool ok = lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "number") return take(number, inner);
            if (keyword == "value") return take(value, inner);
            return cur_.skip(inner);
        });
        if (!ok) return false;
        const std::string_view digits = netlist_.view(number.text);
        if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '4') {
            b.comments[digits[0] - '1'] = value.text;
            b.hasComment[digits[0] - '1'] = true;
            offer(b.commentControl, value);
        }
        return true;
    }

    bool components(size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            return keyword == "comp" ? comp(inner) : cur_.skip(inner);
        });
    }

    // (comp (ref ...) (value ...) (footprint ...) (fields ...) (property ...) ...)
    bool comp(size_t open) {
        KicadComponent c;
        c.at = static_cast<uint32_t>(open);
        c.firstField = static_cast<uint32_t>(netlist_.fields.size());
        c.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
        c.firstVariantValue = static_cast<uint32_t>(netlist_.variantValues.size());
        TextSlot ref, value, footprint;
        bool fieldsSeen = false;
        FirstControl fieldControl, propertyControl, variantControl;
        const bool ok = lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "ref") return take(ref, inner);
            if (keyword == "value") return take(value, inner);
            if (keyword == "footprint") return take(footprint, inner);
            if (keyword == "fields" && !fieldsSeen) {
                fieldsSeen = true;
                return lists(inner, [&](std::string_view k, size_t field) {
                    return k == "field" ? pair(true, fieldControl, field) : cur_.skip(field);
                });
            }
            if (keyword == "property") return pair(false, propertyControl, inner);
            if (keyword == "variants") return componentVariants(variantControl, inner);
            return cur_.skip(inner);
        });
        if (!ok) return false;
        c.ref = ref.text;
        if (ref.text.length() > 0) c.at = static_cast<uint32_t>(ref.at);
        c.value = value.text;
        c.footprint = footprint.text;
        c.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - c.firstField;
        c.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - c.firstProperty;
        c.variantValueCount = static_cast<uint32_t>(netlist_.variantValues.size()) - c.firstVariantValue;
        note(ref);
        note(value);
        note(footprint);
        note(fieldControl);
        note(propertyControl);
        note(variantControl);
        netlist_.addComponent(c);
        return true;
    }

    // (field (name "MPN") "X7R"), whose text follows the name, or
    // (property (name "Sheetname") (value "Root")).
    bool pair(bool field, FirstControl& control, size_t open) {
        TextSlot name, value;
        if (!pairTexts(field, control, open, name, value)) return false;
        (field ? netlist_.fields : netlist_.properties).push_back({name.text, value.text});
        return true;
    }
    bool pairTexts(bool field, FirstControl& control, size_t open, TextSlot& name, TextSlot& value) {
        const auto onList = [&](std::string_view keyword, size_t inner) {
            if (keyword == "name") return take(name, inner);
            if (!field && keyword == "value") return take(value, inner);
            return cur_.skip(inner);
        };
        const bool ok = field ? items(open, onList,
                                      [&](const Atom& a) {
                                          if (!value.found) {
                                              value.found = true;
                                              value.text = textOf(a);
                                              value.at = a.at;
                                          }
                                      })
                              : lists(open, onList);
        if (!ok) return false;
        // The value is taken before the name, as the reader always has.
        offer(control, value);
        offer(control, name);
        return true;
    }

    bool nets(size_t open) {
        return lists(open, [&](std::string_view keyword, size_t inner) {
            return keyword == "net" ? net(inner) : cur_.skip(inner);
        });
    }

    // (net (code "1") (name "GND") (class "Power") (node ...) ...)
    bool net(size_t open) {
        KicadNet n;
        n.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
        TextSlot code, name, netClass;
        FirstControl nodeControl;
        const bool ok = lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "code") return take(code, inner);
            if (keyword == "name") return take(name, inner);
            if (keyword == "class") return take(netClass, inner);
            if (keyword == "node") return node(nodeControl, inner);
            return cur_.skip(inner);
        });
        if (!ok) return false;
        n.hasCode = code.found;
        n.code = code.text;
        n.codeAt = static_cast<uint32_t>(code.found ? code.at : open);
        n.name = name.text;
        n.netClass = netClass.text;
        n.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - n.firstNode;
        note(name);
        note(netClass);
        note(nodeControl);
        netlist_.nets.push_back(n);
        return true;
    }

    // (node (ref "R1") (pin "1") (pinfunction "A") (pintype "passive"))
    bool node(FirstControl& control, size_t open) {
        TextSlot ref, pin, function, type;
        const bool ok = lists(open, [&](std::string_view keyword, size_t inner) {
            if (keyword == "ref") return take(ref, inner);
            if (keyword == "pin") return take(pin, inner);
            if (keyword == "pinfunction") return take(function, inner);
            if (keyword == "pintype") return take(type, inner);
            return cur_.skip(inner);
        });
        if (!ok) return false;
        netlist_.nodes.push_back({ref.text, pin.text, function.text, KicadPinType(netlist_.view(type.text))});
        offer(control, ref);
        offer(control, pin);
        offer(control, function);
        return true;
    }

    std::string_view s_;
    Cursor cur_;
    KicadNetlist& netlist_;
    TextSlot designSource_;  // the root schematic the design names: the first (source) of any (design)
};

}  // namespace

std::optional<SourceFault> ReadKicadSexpr(std::string_view text, KicadNetlist& netlist) {
    Reader reader(text, netlist);
    return reader.read();
}

}  // namespace zorvik
