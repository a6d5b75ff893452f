#include "part_numbers.h"

#include <cstdint>
#include "zorvik/design/source_file.h"

#include <cstring>
#include <string_view>

namespace zorvik {
namespace {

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

// Field names real KiCad designs keep part numbers in, for the advice, by
// rank: the maker's part number first, then a bare part number, then an
// assembler's stock code (LCSC), then a distributor's order code. A maker's
// name (MFN, "Manufacturer") is no part number and is not here.
struct KnownField {
    const char* name;
    int rank;
};
constexpr KnownField kKnownFields[] = {
    {"MPN", 0}, {"MFP", 0}, {"Manufacturer Part Number", 0}, {"Manufacturer_Part_Number", 0},
    {"Manufacturer PN", 0}, {"MFG#", 0}, {"MFR#", 0}, {"Mfr. Part #", 0}, {"manf#", 0}, {"MP", 0},
    {"PN", 1}, {"P/N", 1},
    {"LCSC", 2}, {"LCSC Part", 2}, {"LCSC Part #", 2}, {"JLCPCB Part", 2},
    {"Mouser Part Number", 3}, {"DigiKey_Part_Number", 3}, {"DigiKey Part Number", 3}, {"Digikey", 3},
};
constexpr size_t kKnownCount = sizeof(kKnownFields) / sizeof(kKnownFields[0]);

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The index in kKnownFields of `name`, letter case aside; kKnownCount when
// it is none of them.
size_t KnownIndex(std::string_view name) {
    for (size_t i = 0; i < kKnownCount; ++i) {
        if (SameLetters(name, kKnownFields[i].name)) return i;
    }
    return kKnownCount;
}

// A known field as the design spells it, and how many components have a
// value in it.
struct FieldUse {
    std::string_view spelling;
    size_t known = 0;
    size_t components = 0;
    size_t lastComponent = SIZE_MAX;
};

// The field the advice names: of the best rank that any component has a
// value in, the spelling the most components use (the earlier known name
// on a tie); null when no component has a value in any of them.
const FieldUse* BestField(const Design& design, std::vector<FieldUse>& uses) {
    for (size_t i = 0; i < design.components.size(); ++i) {
        const Component& c = design.components[i];
        for (uint32_t k = c.firstProperty; k < c.firstProperty + c.propertyCount; ++k) {
            const Property& p = design.properties[k];
            if (p.value.length() == 0) continue;
            const std::string_view name = design.view(p.name);
            const size_t known = KnownIndex(name);
            if (known == kKnownCount) continue;
            FieldUse* use = nullptr;
            for (FieldUse& u : uses) {
                if (u.spelling == name) use = &u;
            }
            if (use == nullptr) use = &uses.emplace_back(FieldUse{name, known, 0, SIZE_MAX});
            if (use->lastComponent != i) {
                use->lastComponent = i;
                ++use->components;
            }
        }
    }
    const FieldUse* best = nullptr;
    for (const FieldUse& u : uses) {
        const int rank = kKnownFields[u.known].rank;
        if (best == nullptr || rank < kKnownFields[best->known].rank ||
            (rank == kKnownFields[best->known].rank &&
             (u.components > best->components || (u.components == best->components && u.known < best->known)))) {
            best = &u;
        }
    }
    return best;
}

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
            name = design.keep(kPartNumber);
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

    std::vector<FieldUse> uses;
    const FieldUse* found = BestField(design, uses);
    const std::string best = found != nullptr ? std::string(found->spelling) : std::string();
    const size_t bestCount = found != nullptr ? found->components : 0;
    const std::string option = std::string(source == 0 ? "" : "--article-source part-number ") +
                               "--part-number-field " + AsArgument(found != nullptr ? best : std::string("MPN"));
    if (found != nullptr) {
        line += "its components keep part numbers in the field " + best + " (" +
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
