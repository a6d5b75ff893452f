#include "part_numbers.h"

#include "source_file.h"

#include <cstring>
#include <string_view>

namespace zorvik {
namespace {

Text Store(Design& design, std::string_view text) {
    const Text t{static_cast<uint32_t>(design.unescaped.size()), static_cast<uint32_t>(text.size()) | Text::kInSideStore};
    design.unescaped.append(text);
    return t;
}

// KiCad's own field of a symbol's value, which a KiCad netlist keeps as the
// component's value (its device), not among its fields.
constexpr std::string_view kValueField = "Value";

// The text of field `name` on the component when it has one that is not
// empty: a property of that name, else, for "Value" in a KiCad design, the
// component's value.
const Text* Valued(const Design& design, const Component& c, const char* name) {
    const Property* p = design.findProperty(c.firstProperty, c.propertyCount, name);
    if (p != nullptr && p->value.length() > 0) return &p->value;
    if (p == nullptr && design.fromKicad && name == kValueField && c.device.length() > 0) return &c.device;
    return nullptr;
}

// Field names real KiCad designs keep part numbers in, for the advice.
constexpr const char* kKnownFields[] = {
    "MPN", "Manufacturer_Part_Number", "Manufacturer Part Number", "MFG#", "MFR#", "Mfr. Part #", "MFN", "MP",
    "manf#", "PN", "P/N", "LCSC", "LCSC Part", "LCSC Part #", "JLCPCB Part", "DigiKey_Part_Number", "Digikey",
    "Mouser Part Number",
};

// A field name as an option's value on a command line.
std::string AsArgument(std::string_view name) {
    if (name.find_first_of(" \t\"\\") == std::string_view::npos) return std::string(name);
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

void TakePartNumbers(const std::vector<std::string>& fields, Design& design) {
    if (fields.empty()) return;
    Text name;
    bool haveName = false;
    for (Component& c : design.components) {
        if (Valued(design, c, kPartNumber) != nullptr) continue;
        const Text* chosen = nullptr;
        for (const std::string& field : fields) {
            if ((chosen = Valued(design, c, field.c_str())) != nullptr) break;
        }
        if (chosen == nullptr) continue;
        if (!haveName) {
            name = Store(design, kPartNumber);
            haveName = true;
        }
        // The component's properties move to the end of the list, an empty
        // "Part Number" of its own left behind, and the field's value after
        // them (a record's properties lie together).
        const Text value = *chosen;
        const uint32_t first = c.firstProperty;
        const uint32_t count = c.propertyCount;
        c.firstProperty = static_cast<uint32_t>(design.properties.size());
        c.propertyInitials = 0;
        for (uint32_t i = first; i < first + count; ++i) {
            const Property p = design.properties[i];
            if (design.view(p.name) == kPartNumber) continue;
            design.addProperty(p.name, p.value, c.propertyInitials);
        }
        design.addProperty(name, value, c.propertyInitials);
        c.propertyCount = static_cast<uint32_t>(design.properties.size()) - c.firstProperty;
    }
}

int ArticleSourceIndex(const char* name) {
    switch (name[0]) {
        case 'P': return std::strcmp(name, kPartNumber) == 0 ? 0 : -1;
        case 'A':
        case 'a': return std::strcmp(name + 1, "rticle") == 0 ? 1 : -1;
        case 'V': return std::strcmp(name, "Varenummer") == 0 ? 2 : -1;
        default: return -1;
    }
}

std::string NoArticleNotice(const std::string& designPath, const Design& design, int source,
                            const std::vector<std::string>& fields) {
    static constexpr const char* kNames[kArticleSourceCount] = {kPartNumber, "Article", "Varenummer"};
    std::string line = ShownName(designPath) + ": no component has a \"" + kNames[source] + "\" property";
    if (source == 0 && !fields.empty()) {
        line += fields.size() == 1 ? " nor a value in the field " : " nor a value in the fields ";
        for (size_t i = 0; i < fields.size(); ++i) line += (i == 0 ? "" : ", ") + fields[i];
    }
    line += ", so no article is written; ";

    // The known field that the most components have a value in.
    const char* best = nullptr;
    size_t bestCount = 0;
    for (const char* field : kKnownFields) {
        size_t n = 0;
        for (const Component& c : design.components) n += Valued(design, c, field) != nullptr ? 1 : 0;
        if (n > bestCount) {
            best = field;
            bestCount = n;
        }
    }
    const std::string option = std::string(source == 0 ? "" : "--article-source part-number ") +
                               "--part-number-field " + AsArgument(best != nullptr ? best : "MPN");
    if (best != nullptr) {
        line += "its components keep part numbers in the field " + std::string(best) + " (" +
                std::to_string(bestCount) + " of " + std::to_string(design.componentCount()) + "): " + option;
    } else if (!fields.empty()) {
        // The fields asked for are empty too: naming one of them again
        // would send the user round in a circle.
        line += std::string("give the components their part numbers in ") +
                (fields.size() == 1 ? "that field" : "one of those fields") + ", or name the field that holds them: " +
                (source == 0 ? "" : "--article-source part-number ") + "--part-number-field NAME";
    } else {
        line += "KiCad designs often keep it in a field such as MPN: " + option;
    }
    return line;
}

}  // namespace zorvik
