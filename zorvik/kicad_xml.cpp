// KiCad's XML netlist: <export version="E"> with <design>, <components> and
// <nets>, read with pugixml.
#include <pugixml.hpp>

#include "kicad_netlist.h"
#include "source_position.h"
#include "xml_syntax.h"

namespace zorvik {
namespace {

std::string ChildText(const pugi::xml_node& node, const char* child) { return node.child(child).text().as_string(); }

std::string Attribute(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_string(); }

}  // namespace

bool ReadKicadXml(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        // The parser's place is often a little past or before the fault: the
        // exact pass says where the markup breaks.
        if (XmlSyntaxFault fault; FindXmlSyntaxFault(text.data(), text.size(), fault)) {
            error = path + ":" + LineAndColumn(text.data(), fault.offset) + ": " + fault.message;
            return false;
        }
        const size_t at = result.offset < 0 ? 0 : std::min(static_cast<size_t>(result.offset), text.size());
        error = path + ":" + LineAndColumn(text.data(), at) + ": malformed XML: " + result.description();
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "export") {
        const ptrdiff_t offset = root.offset_debug();
        const size_t at = offset < 0 ? 0 : std::min(static_cast<size_t>(offset), text.size());
        error = path + ":" + LineAndColumn(text.data(), at) + ": not a KiCad netlist: the root element is <" +
                root.name() + ">, expected <export>";
        return false;
    }

    const pugi::xml_node design = root.child("design");
    pugi::xml_node sheet;
    for (pugi::xml_node s : design.children("sheet")) {
        if (!sheet) sheet = s;
        if (Attribute(s, "number") == "1" || Attribute(s, "name") == "/") {
            sheet = s;
            break;
        }
    }
    const pugi::xml_node block = sheet.child("title_block");
    netlist.title = ChildText(block, "title");
    netlist.date = ChildText(block, "date");
    netlist.rev = ChildText(block, "rev");
    netlist.company = ChildText(block, "company");
    netlist.source = ChildText(block, "source");
    for (pugi::xml_node comment : block.children("comment")) {
        const std::string number = Attribute(comment, "number");
        if (number.size() == 1 && number[0] >= '1' && number[0] <= '4') {
            netlist.comments[number[0] - '1'] = Attribute(comment, "value");
        }
    }

    for (pugi::xml_node comp : root.child("components").children("comp")) {
        KicadComponent c;
        c.ref = Attribute(comp, "ref");
        c.value = ChildText(comp, "value");
        c.footprint = ChildText(comp, "footprint");
        for (pugi::xml_node field : comp.child("fields").children("field")) {
            c.fields.emplace_back(Attribute(field, "name"), field.text().as_string());
        }
        for (pugi::xml_node property : comp.children("property")) {
            c.properties.emplace_back(Attribute(property, "name"), Attribute(property, "value"));
        }
        netlist.components.push_back(std::move(c));
    }
    for (pugi::xml_node net : root.child("nets").children("net")) {
        KicadNet n;
        n.code = Attribute(net, "code");
        n.name = Attribute(net, "name");
        n.netClass = Attribute(net, "class");
        for (pugi::xml_node node : net.children("node")) {
            n.nodes.push_back({Attribute(node, "ref"), Attribute(node, "pin"), Attribute(node, "pinfunction"),
                               Attribute(node, "pintype")});
        }
        netlist.nets.push_back(std::move(n));
    }
    return true;
}

}  // namespace zorvik
