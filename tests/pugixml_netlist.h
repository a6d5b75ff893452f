// An oracle for the XML netlist reader, built on pugixml's tree: what the
// library's one-pass reader takes, pugixml must take too, read the same way
// text for text and place for place, and XML's rules that pugixml does not
// hold itself (checked here on its tree) must hold. Shared by the fuzzer and
// xml_syntax_test.
#pragma once

#include <pugixml.hpp>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zorvik/kicad/kicad_netlist.h"
#include "zorvik/kicad/xml_references.h"

namespace oracle {

// Every text of the neutral form, with its counts and places.
inline std::vector<std::string> NetlistTexts(const zorvik::KicadNetlist& netlist) {
    std::vector<std::string> texts;
    const auto add = [&](zorvik::Text t) { texts.emplace_back(netlist.view(t)); };
    for (zorvik::Text t : {netlist.title, netlist.date, netlist.rev, netlist.company, netlist.source}) add(t);
    for (zorvik::Text t : netlist.comments) add(t);
    add(netlist.designSource);
    for (const auto& c : netlist.components) {
        add(c.ref), add(c.value), add(c.footprint);
        texts.push_back(std::to_string(c.at) + " " + std::to_string(c.fieldCount) + " " + std::to_string(c.propertyCount));
    }
    for (const auto& f : netlist.fields) add(f.name), add(f.value);
    for (const auto& p : netlist.properties) add(p.name), add(p.value);
    for (const auto& n : netlist.nets) {
        add(n.code), add(n.name), add(n.netClass);
        texts.push_back(std::to_string(n.hasCode) + " " + std::to_string(n.codeAt) + " " + std::to_string(n.nodeCount));
    }
    for (const auto& n : netlist.nodes) add(n.ref), add(n.pin), add(n.pinfunction), texts.push_back(std::to_string(n.type));
    texts.push_back(std::to_string(netlist.firstControlAt));
    return texts;
}

// The netlist as pugixml's tree holds it, parsed in place in a copy so that
// every text it hands back still starts where it stood in the file. False
// when pugixml refuses the file or its root is no <export>.
class PugixmlNetlist {
public:
    PugixmlNetlist(std::string_view text, zorvik::KicadNetlist& netlist) : text_(text), copy_(text), netlist_(netlist) {}

    bool read() {
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(copy_.data(), copy_.size(), pugi::parse_default, pugi::encoding_utf8)) return false;
        const pugi::xml_node root = doc.document_element();
        if (std::string_view(root.name()) != "export") return false;
        readContent(root);
        return true;
    }

private:
    size_t placeOf(const char* p) const {
        const char* base = copy_.data();
        return p >= base && p <= base + copy_.size() ? static_cast<size_t>(p - base) : 0;
    }
    size_t placeOf(const pugi::xml_node& node) const {
        const ptrdiff_t offset = node.offset_debug();
        return offset < 0 ? 0 : static_cast<size_t>(offset);
    }
    zorvik::Text textOf(const char* value) {
        const size_t size = std::strlen(value);
        if (size == 0) return {};
        const size_t at = placeOf(value);
        if (value >= copy_.data() && at + size <= text_.size() && text_.compare(at, size, value, size) == 0) {
            return zorvik::KicadNetlist::inFile(at, size);
        }
        return netlist_.keep(std::string_view(value, size));
    }
    // A text of the netlist, whose first control character (as written)
    // becomes the netlist's first if it has none yet.
    zorvik::Text noted(const char* value) {
        const zorvik::Text t = textOf(value);
        if (netlist_.firstControlAt == std::string_view::npos && t.length() > 0 &&
            zorvik::HoldsControlOnceUnescaped(netlist_.view(t))) {
            netlist_.firstControlAt = controlPlace(placeOf(value));
        }
        return t;
    }
    // Where, in the text that pugixml's value at `at` was read from, the
    // first character stands that reads as a control character; `at` when
    // none does as written. The bytes before it tell an attribute value (a
    // quote, and tabs and line ends read as blanks) from a CDATA section
    // (no references) and from character data (to the next '<').
    size_t controlPlace(size_t at) const {
        const bool attribute = at > 0 && (text_[at - 1] == '"' || text_[at - 1] == '\'');
        const bool cdata = !attribute && at >= 9 && text_.compare(at - 9, 9, "<![CDATA[") == 0;
        const size_t end = attribute ? text_.find(text_[at - 1], at) : cdata ? text_.find("]]>", at) : text_.find('<', at);
        const std::string_view raw = text_.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        for (size_t i = 0; i < raw.size(); ++i) {
            const auto c = static_cast<unsigned char>(raw[i]);
            if (c < 0x20 || c == 0x7F) {
                if (!(attribute && (c == '\t' || c == '\n' || c == '\r'))) return at + i;
            } else if (c == '&' && !cdata && raw.substr(i, 2) == "&#") {
                uint32_t code = 0;
                if (zorvik::NumberedReference(raw.substr(i), code) != 0 && (code < 0x20 || code == 0x7F)) return at + i;
            } else if (c == '{' && (i == 0 || raw[i - 1] != '~') &&
                       (raw.substr(i, 8) == "{return}" || raw.substr(i, 5) == "{tab}")) {
                return at + i;
            }
        }
        return at;
    }
    zorvik::Text attribute(const pugi::xml_node& node, const char* name) {
        const pugi::xml_attribute a = node.attribute(name);
        return a ? noted(a.value()) : zorvik::Text{};
    }
    zorvik::Text childText(const pugi::xml_node& node, const char* child) {
        const pugi::xml_text t = node.child(child).text();
        return t ? noted(t.get()) : zorvik::Text{};
    }

    void readContent(const pugi::xml_node& root) {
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
            zorvik::KicadComponent c;
            c.ref = attribute(comp, "ref");
            c.at = static_cast<uint32_t>(c.ref.length() > 0 ? placeOf(comp.attribute("ref").value()) : placeOf(comp));
            c.value = childText(comp, "value");
            c.footprint = childText(comp, "footprint");
            c.firstField = static_cast<uint32_t>(netlist_.fields.size());
            for (pugi::xml_node field : comp.child("fields").children("field")) {
                const zorvik::Text name = attribute(field, "name");
                netlist_.fields.push_back({name, noted(field.text().as_string())});
            }
            c.fieldCount = static_cast<uint32_t>(netlist_.fields.size()) - c.firstField;
            c.firstProperty = static_cast<uint32_t>(netlist_.properties.size());
            for (pugi::xml_node property : comp.children("property")) {
                const zorvik::Text name = attribute(property, "name");
                netlist_.properties.push_back({name, attribute(property, "value")});
            }
            c.propertyCount = static_cast<uint32_t>(netlist_.properties.size()) - c.firstProperty;
            netlist_.components.push_back(c);
        }
        for (pugi::xml_node net : root.child("nets").children("net")) {
            zorvik::KicadNet n;
            const pugi::xml_attribute code = net.attribute("code");
            n.hasCode = !code.empty();
            n.code = textOf(code.value());
            n.codeAt = static_cast<uint32_t>(n.hasCode ? placeOf(code.value()) : placeOf(net));
            n.name = attribute(net, "name");
            n.netClass = attribute(net, "class");
            n.firstNode = static_cast<uint32_t>(netlist_.nodes.size());
            for (pugi::xml_node node : net.children("node")) {
                zorvik::KicadNode k;
                k.ref = attribute(node, "ref");
                k.pin = attribute(node, "pin");
                k.pinfunction = attribute(node, "pinfunction");
                k.type = zorvik::KicadPinType(node.attribute("pintype").value());
                netlist_.nodes.push_back(k);
            }
            n.nodeCount = static_cast<uint32_t>(netlist_.nodes.size()) - n.firstNode;
            netlist_.nets.push_back(n);
        }
    }

    std::string_view text_;
    std::string copy_;
    zorvik::KicadNetlist& netlist_;
};

// Whether every "&#...;" in `raw` (a value as written) is a number, ended by
// ';', of a character XML allows.
inline bool ReferencesAllowed(std::string_view raw) {
    for (size_t at = raw.find("&#"); at != std::string_view::npos; at = raw.find("&#", at + 2)) {
        size_t i = at + 2;
        const bool hex = i < raw.size() && raw[i] == 'x';
        if (hex) ++i;
        const size_t from = i;
        uint64_t n = 0;
        while (i < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[i])) ||
                                  (hex && std::isxdigit(static_cast<unsigned char>(raw[i]))))) {
            const char d = raw[i];
            const unsigned digit = d <= '9' ? unsigned(d - '0') : unsigned((d | 0x20) - 'a' + 10);
            if (n <= 0x10FFFF) n = n * (hex ? 16 : 10) + digit;
            ++i;
        }
        if (i == from || i >= raw.size() || raw[i] != ';') return false;
        const bool allowed = n == 0x9 || n == 0xA || n == 0xD || (n >= 0x20 && n <= 0xD7FF) ||
                             (n >= 0xE000 && n <= 0xFFFD) || (n >= 0x10000 && n <= 0x10FFFF);
        if (!allowed) return false;
    }
    return true;
}

// XML's rules that pugixml lets pass, checked on its tree of the file read
// as a fragment with no references undone: one element and no text beside
// it; in every element, no attribute twice, no '<' in a value, and every
// character reference of values and texts one to a character XML allows.
inline bool XmlRulesHold(std::string_view text) {
    pugi::xml_document doc;
    const unsigned options = (pugi::parse_default | pugi::parse_fragment) & ~pugi::parse_escapes;
    if (!doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8)) return false;
    int elements = 0;
    for (const pugi::xml_node& top : doc.children()) {
        if (top.type() == pugi::node_element) ++elements;
        if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata) return false;
    }
    if (elements != 1) return false;
    std::vector<pugi::xml_node> pending{doc.document_element()};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        std::set<std::string_view> names;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            if (!names.insert(a.name()).second) return false;
            const std::string_view value = a.value();
            if (value.find('<') != std::string_view::npos || !ReferencesAllowed(value)) return false;
        }
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) pending.push_back(child);
            if (child.type() == pugi::node_pcdata && !ReferencesAllowed(child.value())) return false;
        }
    }
    return true;
}

}  // namespace oracle
