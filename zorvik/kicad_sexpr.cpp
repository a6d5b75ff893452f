// KiCad's s-expression netlist: "(export (version ...) (design ...)
// (components ...) (nets ...))". Version "D" files quote a value only when it
// needs quoting, leave bare atoms raw (a backslash outside quotes is an
// ordinary character) and write "~" for an empty value; later versions quote
// every value. Inside quotes the escapes are \" \\ \n and \r.
#include <memory>

#include "kicad_netlist.h"
#include "source_position.h"

namespace zorvik {
namespace {

struct SNode {
    bool isList = false;
    bool quoted = false;
    std::string atom;
    std::vector<SNode> items;
    size_t offset = 0;

    // The head atom of a list: its keyword.
    std::string_view keyword() const {
        return isList && !items.empty() && !items[0].isList ? std::string_view(items[0].atom) : std::string_view();
    }
    const SNode* child(std::string_view name) const {
        for (size_t i = 1; i < items.size(); ++i) {
            if (items[i].keyword() == name) return &items[i];
        }
        return nullptr;
    }
    // The first atom after the keyword of the child list `name`; empty when
    // the child is missing or empty, or holds "~" unquoted.
    std::string value(std::string_view name) const {
        const SNode* c = child(name);
        return c ? c->firstAtom() : std::string();
    }
    std::string firstAtom() const {
        const SNode* a = firstAtomNode();
        return a ? a->atom : std::string();
    }
    const SNode* firstAtomNode() const {
        for (size_t i = 1; i < items.size(); ++i) {
            if (!items[i].isList) return &items[i];
        }
        return nullptr;
    }
};

// A text the netlist keeps: the value of the child `name` of `node`, or the
// node's own first atom when `name` is empty, noted with its place.
std::string Take(KicadNetlist& netlist, const SNode& node, std::string_view name = {}) {
    const SNode* holder = name.empty() ? &node : node.child(name);
    const SNode* atom = holder ? holder->firstAtomNode() : nullptr;
    return atom ? netlist.note(atom->atom, atom->offset) : std::string();
}

class Parser {
public:
    Parser(const std::string& path, std::string_view text, std::string& error)
        : path_(path), text_(text), error_(error) {}

    bool parse(SNode& root) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte order mark
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '(') {
            return fail(pos_, "found " + found(pos_) + ", expected '(' at the start of the netlist");
        }
        if (!parseList(root, 0)) return false;
        const size_t end = pos_ - 1;
        skipSpace();
        if (pos_ < text_.size()) {
            return fail(pos_, "found " + found(pos_) + " after the end of the netlist, expected end of file; the '(' at " +
                                  LineAndColumn(text_.data(), root.offset) + " is closed at " +
                                  LineAndColumn(text_.data(), end));
        }
        return true;
    }

private:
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

    static bool IsDelimiter(char c) {
        return c == '(' || c == ')' || c == '"' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    bool fail(size_t at, const std::string& message) {
        error_ = path_ + ":" + LineAndColumn(text_.data(), at) + ": " + message;
        return false;
    }

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\f' || text_[pos_] == '\v')) {
            ++pos_;
        }
    }

    bool parseList(SNode& list, int depth) {
        if (depth > kMaxDepth) return fail(pos_, "the netlist is nested too deeply");
        list.isList = true;
        list.offset = pos_;
        ++pos_;  // '('
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size()) {
                return fail(pos_, "found end of file, expected ')' to close the '(' at " +
                                      LineAndColumn(text_.data(), list.offset) + "; is the file cut short?");
            }
            const char c = text_[pos_];
            if (c == ')') {
                ++pos_;
                return true;
            }
            SNode item;
            if (c == '(') {
                if (!parseList(item, depth + 1)) return false;
            } else if (c == '"') {
                if (!parseQuoted(item)) return false;
            } else {
                parseBare(item);
            }
            list.items.push_back(std::move(item));
        }
    }

    bool parseQuoted(SNode& atom) {
        atom.offset = pos_;
        atom.quoted = true;
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\' && pos_ + 1 < text_.size()) {
                const char next = text_[pos_ + 1];
                if (next == '"' || next == '\\') {
                    atom.atom += next;
                    pos_ += 2;
                    continue;
                }
                if (next == 'n' || next == 'r') {
                    atom.atom += next == 'n' ? '\n' : '\r';
                    pos_ += 2;
                    continue;
                }
            }
            atom.atom += c;
            ++pos_;
        }
        return fail(pos_, "found end of file, expected '\"' to close the text that starts at " +
                              LineAndColumn(text_.data(), atom.offset));
    }

    void parseBare(SNode& atom) {
        atom.offset = pos_;
        const size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '(' || c == ')' || c == '"' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
            ++pos_;
        }
        atom.atom = std::string(text_.substr(start, pos_ - start));
        if (atom.atom == "~") atom.atom.clear();  // KiCad's empty value
    }

    static constexpr int kMaxDepth = 200;
    const std::string& path_;
    std::string_view text_;
    std::string& error_;
    size_t pos_ = 0;
};

void ReadTitleblock(const SNode& design, KicadNetlist& netlist) {
    // The root sheet is number 1 (named "/"); without one, the first sheet.
    const SNode* root = nullptr;
    for (size_t i = 1; i < design.items.size(); ++i) {
        const SNode& sheet = design.items[i];
        if (sheet.keyword() != "sheet") continue;
        if (!root) root = &sheet;
        if (sheet.value("number") == "1" || sheet.value("name") == "/") {
            root = &sheet;
            break;
        }
    }
    const SNode* block = root ? root->child("title_block") : nullptr;
    if (!block) return;
    netlist.title = Take(netlist, *block, "title");
    netlist.date = Take(netlist, *block, "date");
    netlist.rev = Take(netlist, *block, "rev");
    netlist.company = Take(netlist, *block, "company");
    netlist.source = Take(netlist, *block, "source");
    for (size_t i = 1; i < block->items.size(); ++i) {
        const SNode& comment = block->items[i];
        if (comment.keyword() != "comment") continue;
        const std::string number = comment.value("number");
        if (number.size() == 1 && number[0] >= '1' && number[0] <= '4') {
            netlist.comments[number[0] - '1'] = Take(netlist, comment, "value");
        }
    }
}

void ReadComponent(const SNode& comp, KicadNetlist& netlist) {
    KicadComponent c;
    c.ref = Take(netlist, comp, "ref");
    c.value = Take(netlist, comp, "value");
    c.footprint = Take(netlist, comp, "footprint");
    if (const SNode* fields = comp.child("fields")) {
        for (size_t i = 1; i < fields->items.size(); ++i) {
            const SNode& field = fields->items[i];
            if (field.keyword() != "field") continue;
            // (field (name "MPN") "X7R"): the text follows the name.
            c.fields.emplace_back(Take(netlist, field, "name"), Take(netlist, field));
        }
    }
    for (size_t i = 1; i < comp.items.size(); ++i) {
        const SNode& property = comp.items[i];
        if (property.keyword() == "property") {
            c.properties.emplace_back(Take(netlist, property, "name"), Take(netlist, property, "value"));
        }
    }
    netlist.components.push_back(std::move(c));
}

void ReadNet(const SNode& net, KicadNetlist& netlist) {
    KicadNet n;
    const SNode* codeList = net.child("code");
    const SNode* code = codeList ? codeList->firstAtomNode() : nullptr;
    n.hasCode = code != nullptr;
    n.code = code ? code->atom : std::string();
    n.codeAt = code ? code->offset : net.offset;
    n.name = Take(netlist, net, "name");
    n.netClass = Take(netlist, net, "class");
    for (size_t i = 1; i < net.items.size(); ++i) {
        const SNode& node = net.items[i];
        if (node.keyword() != "node") continue;
        n.nodes.push_back({Take(netlist, node, "ref"), Take(netlist, node, "pin"), Take(netlist, node, "pinfunction"),
                           node.value("pintype")});
    }
    netlist.nets.push_back(std::move(n));
}

}  // namespace

bool ReadKicadSexpr(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error) {
    SNode root;
    Parser parser(path, text, error);
    if (!parser.parse(root)) return false;
    if (root.keyword() != "export") {
        error = path + ":" + LineAndColumn(text.data(), root.offset) + ": not a KiCad netlist: found (" + std::string(root.keyword()) +
                " ...), expected (export ...)";
        return false;
    }
    for (size_t i = 1; i < root.items.size(); ++i) {
        const SNode& section = root.items[i];
        if (section.keyword() == "design") {
            ReadTitleblock(section, netlist);
        } else if (section.keyword() == "components") {
            for (size_t k = 1; k < section.items.size(); ++k) {
                if (section.items[k].keyword() == "comp") ReadComponent(section.items[k], netlist);
            }
        } else if (section.keyword() == "nets") {
            for (size_t k = 1; k < section.items.size(); ++k) {
                if (section.items[k].keyword() == "net") ReadNet(section.items[k], netlist);
            }
        }
    }
    return true;
}

}  // namespace zorvik
