// KiCad's XML netlist: <export version="E"> with <design>, <components> and
// <nets>. A file as KiCad writes it is read in one pass (kicad_xml_stream.cpp);
// any other, and every faulty one, is read here with pugixml. pugixml is
// lenient where XML is not, so what it lets through and XML forbids is
// refused here first: character references to characters XML does not
// allow, a '<' in an attribute value, an attribute given twice, and
// anything but comments and instructions after the root element.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "kicad_netlist.h"
#include "kicad_xml_stream.h"
#include "source_position.h"
#include "xml_references.h"
#include "xml_syntax.h"

namespace zorvik {
namespace {

// The file is parsed in place, in a copy of its own, so that every text
// pugixml hands back still starts where it started in the file: its place
// is its distance from the copy's start.
class XmlReader {
public:
    XmlReader(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error)
        : path_(path), text_(text), copy_(text), netlist_(netlist), error_(error) {}

    bool read();

private:
    bool fail(size_t at, const std::string& message) {
        error_ = path_ + ":" + LineAndColumn(text_.data(), std::min(at, text_.size())) + ": " + message;
        return false;
    }
    size_t placeOf(const char* p) const {
        const char* base = copy_.data();
        return p >= base && p <= base + copy_.size() ? static_cast<size_t>(p - base) : 0;
    }
    size_t placeOf(const pugi::xml_node& node) const {
        const ptrdiff_t offset = node.offset_debug();
        return offset < 0 ? 0 : static_cast<size_t>(offset);
    }
    // A text pugixml hands back, where it stands in the file when it is as
    // written there, else in the netlist's decoded texts.
    Text textOf(const char* value) {
        const size_t size = std::strlen(value);
        if (size == 0) return {};
        const size_t at = placeOf(value);
        if (value >= copy_.data() && at + size <= text_.size() && text_.compare(at, size, value, size) == 0) {
            return KicadNetlist::inFile(at, size);
        }
        return netlist_.keep(std::string_view(value, size));
    }
    Text noted(const char* value) { return netlist_.note(textOf(value), placeOf(value)); }
    Text attribute(const pugi::xml_node& node, const char* name) {
        const pugi::xml_attribute a = node.attribute(name);
        return a ? noted(a.value()) : Text{};
    }
    Text childText(const pugi::xml_node& node, const char* child) {
        const pugi::xml_text t = node.child(child).text();
        return t ? noted(t.get()) : Text{};
    }

    bool checkMarkup();
    bool checkDocument(const pugi::xml_document& doc);
    void readContent(const pugi::xml_node& root);

    const std::string& path_;
    std::string_view text_;
    std::string copy_;
    KicadNetlist& netlist_;
    std::string& error_;
};

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML's rules that pugixml does not hold, checked over the file's bytes in
// their order before it is parsed: every "&#...;" outside comments, CDATA
// sections and processing instructions names a character XML allows; no
// attribute value holds a '<' (so that no comment marker in a value hides
// what follows it); and after the root element stand only comments,
// processing instructions and white space. Where the markup itself breaks
// (a tag never closed, an end tag of another name), this pass stops without
// a word, and the parser's fault is told instead.
bool XmlReader::checkMarkup() {
    const std::string_view s = text_;
    // The reference at `at`, which must name a character XML allows; `at`
    // moves past it.
    const auto reference = [&](size_t& at) {
        uint32_t code = 0;
        const size_t length = NumberedReference(s.substr(at), code);
        if (length == 0) return fail(at, "malformed XML: a character reference is not a number ended by ';'");
        if (!XmlAllows(code)) {
            return fail(at, "malformed XML: " + std::string(s.substr(at, length)) + " refers to a character XML does not allow");
        }
        at += length;
        return true;
    };
    const auto nameEnd = [&](size_t at) {
        while (at < s.size() && !IsXmlSpace(s[at]) && s[at] != '>' && s[at] != '/' && s[at] != '=') ++at;
        return at;
    };
    std::vector<std::string_view> open;  // the elements open, by name
    bool rootEnded = false;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            if (s.compare(i, 2, "&#") == 0) {
                if (!reference(i)) return false;
                continue;
            }
            if (rootEnded && !IsXmlSpace(s[i])) return fail(i, "malformed XML: text after the root element");
            ++i;
            continue;
        }
        const auto skipPast = [&](size_t from, std::string_view end) {
            const size_t at = s.find(end, from);
            i = at == std::string_view::npos ? s.size() : at + end.size();
            return at != std::string_view::npos;
        };
        if (s.compare(i, 4, "<!--") == 0) {
            if (!skipPast(i + 4, "-->")) return true;
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            if (rootEnded) return fail(i, "malformed XML: text after the root element");
            if (!skipPast(i + 9, "]]>")) return true;
        } else if (s.compare(i, 2, "<?") == 0) {
            if (!skipPast(i + 2, "?>")) return true;
        } else if (s.compare(i, 2, "<!") == 0) {
            // A document type: before the root only, its inner part in brackets.
            if (rootEnded || !open.empty()) return true;
            int depth = 0;
            for (i += 2; i < s.size() && !(s[i] == '>' && depth <= 0); ++i) depth += s[i] == '[' ? 1 : s[i] == ']' ? -1 : 0;
            if (i == s.size()) return true;
            ++i;
        } else if (s.compare(i, 2, "</") == 0) {
            const size_t end = nameEnd(i + 2);
            if (open.empty() || s.substr(i + 2, end - i - 2) != open.back()) return true;
            size_t close = end;
            while (close < s.size() && IsXmlSpace(s[close])) ++close;
            if (close == s.size() || s[close] != '>') return true;
            open.pop_back();
            rootEnded = open.empty();
            i = close + 1;
        } else {
            if (rootEnded) return fail(i + 1, "malformed XML: a second root element");
            const size_t nameAt = i + 1;
            i = nameEnd(nameAt);
            if (i == nameAt) return true;
            const std::string_view tag = s.substr(nameAt, i - nameAt);
            for (;;) {
                while (i < s.size() && IsXmlSpace(s[i])) ++i;
                if (i == s.size()) return true;
                if (s[i] == '>') {
                    open.push_back(tag);
                    ++i;
                    break;
                }
                if (s.compare(i, 2, "/>") == 0) {
                    rootEnded = open.empty();
                    i += 2;
                    break;
                }
                const size_t attributeAt = i;
                i = nameEnd(i);
                if (i == attributeAt) return true;
                const std::string_view attribute = s.substr(attributeAt, i - attributeAt);
                while (i < s.size() && IsXmlSpace(s[i])) ++i;
                if (i == s.size() || s[i] != '=') return true;
                ++i;
                while (i < s.size() && IsXmlSpace(s[i])) ++i;
                if (i == s.size() || (s[i] != '"' && s[i] != '\'')) return true;
                const char quote = s[i++];
                while (i < s.size() && s[i] != quote) {
                    if (s[i] == '<') {
                        return fail(i, "malformed XML: found '<' in the value of attribute " + std::string(attribute) +
                                           "; a '<' in a value is written &lt;");
                    }
                    if (s.compare(i, 2, "&#") == 0) {
                        if (!reference(i)) return false;
                    } else {
                        ++i;
                    }
                }
                if (i == s.size()) return true;
                ++i;
            }
        }
    }
    return true;
}

// One root element and nothing but comments and instructions beside it; no
// element with an attribute given twice.
bool XmlReader::checkDocument(const pugi::xml_document& doc) {
    bool rootSeen = false;
    for (const pugi::xml_node& top : doc.children()) {
        if (top.type() == pugi::node_element) {
            if (rootSeen) return fail(placeOf(top), "malformed XML: a second root element");
            rootSeen = true;
        } else if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) {
            return fail(placeOf(top.value()), "malformed XML: text outside the root element");
        }
    }
    std::unordered_map<std::string_view, size_t> first;  // an attribute's name, its first place
    std::vector<pugi::xml_node> pending{doc.document_element()};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        // Of the names given twice, the one given first, at its second place.
        first.clear();
        size_t index = 0, twiceFirst = SIZE_MAX;
        pugi::xml_attribute twice;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++index) {
            const auto [at, added] = first.try_emplace(a.name(), index);
            if (!added && at->second < twiceFirst) {
                twiceFirst = at->second;
                twice = a;
                at->second = SIZE_MAX;  // its later places change nothing
            }
        }
        if (twice) {
            return fail(placeOf(twice.name()), "malformed XML: attribute \"" + std::string(twice.name()) +
                                                   "\" given twice in <" + node.name() + ">");
        }
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) pending.push_back(child);
        }
    }
    return true;
}

void XmlReader::readContent(const pugi::xml_node& root) {
    const pugi::xml_node design = root.child("design");
    netlist_.designSource = textOf(design.child("source").text().get());
    pugi::xml_node sheet;
    for (pugi::xml_node s : design.children("sheet")) {
        if (!sheet) sheet = s;
        if (std::string_view(s.attribute("number").value()) == "1" ||
            std::string_view(s.attribute("name").value()) == "/") {
            sheet = s;
            break;
        }
    }
    const pugi::xml_node block = sheet.child("title_block");
    netlist_.title = childText(block, "title");
    netlist_.date = childText(block, "date");
    netlist_.rev = childText(block, "rev");
    netlist_.company = childText(block, "company");
    netlist_.source = childText(block, "source");
    for (pugi::xml_node comment : block.children("comment")) {
        const std::string_view number = comment.attribute("number").value();
        if (number.size() == 1 && number[0] >= '1' && number[0] <= '4') {
            netlist_.comments[number[0] - '1'] = attribute(comment, "value");
        }
    }

    for (pugi::xml_node comp : root.child("components").children("comp")) {
        KicadComponent c;
        c.ref = attribute(comp, "ref");
        c.at = static_cast<uint32_t>(c.ref.length() > 0 ? placeOf(comp.attribute("ref").value()) : placeOf(comp));
        c.value = childText(comp, "value");
        c.footprint = childText(comp, "footprint");
        c.firstField = static_cast<uint32_t>(netlist_.fields.size());
        for (pugi::xml_node field : comp.child("fields").children("field")) {
            const Text name = attribute(field, "name");
            netlist_.fields.push_back({name, noted(field.text().as_string())});
        }
        c.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - c.firstField;
        c.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
        for (pugi::xml_node property : comp.children("property")) {
            const Text name = attribute(property, "name");
            netlist_.properties.push_back({name, attribute(property, "value")});
        }
        c.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - c.firstProperty;
        netlist_.components.push_back(c);
    }
    for (pugi::xml_node net : root.child("nets").children("net")) {
        KicadNet n;
        const pugi::xml_attribute code = net.attribute("code");
        n.hasCode = !code.empty();
        n.code = textOf(code.value());
        n.codeAt = static_cast<uint32_t>(n.hasCode ? placeOf(code.value()) : placeOf(net));
        n.name = attribute(net, "name");
        n.netClass = attribute(net, "class");
        n.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
        for (pugi::xml_node node : net.children("node")) {
            KicadNode k;
            k.ref = attribute(node, "ref");
            k.pin = attribute(node, "pin");
            k.pinfunction = attribute(node, "pinfunction");
            k.type = KicadPinType(node.attribute("pintype").value());
            netlist_.nodes.push_back(k);
        }
        n.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - n.firstNode;
        netlist_.nets.push_back(n);
    }
}

bool XmlReader::read() {
    if (!checkMarkup()) return false;
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(copy_.data(), copy_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        // The parser's place is often a little past or before the fault: the
        // exact pass says where the markup breaks.
        if (XmlSyntaxFault fault; FindXmlSyntaxFault(text_.data(), text_.size(), fault)) {
            return fail(fault.offset, fault.message);
        }
        const size_t at = result.offset < 0 ? 0 : static_cast<size_t>(result.offset);
        return fail(at, std::string("malformed XML: ") + result.description());
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "export") {
        return fail(placeOf(root), std::string("not a KiCad netlist: the root element is <") + root.name() +
                                       ">, expected <export>");
    }
    if (!checkDocument(doc)) return false;
    readContent(root);
    return true;
}

}  // namespace

bool ReadKicadXmlTree(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error) {
    XmlReader reader(path, text, netlist, error);
    return reader.read();
}

bool ReadKicadXml(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error) {
    if (ReadKicadXmlStream(text, netlist)) return true;
    netlist = KicadNetlist(text);  // from the start, with pugixml
    return ReadKicadXmlTree(path, text, netlist, error);
}

}  // namespace zorvik
