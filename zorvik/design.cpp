/*
 * Looks up a property by a name of known length, comparing whole texts with no prefix test.
 */
#include "design.h"

namespace zorvik {

const Property* Design::findProperty(uint32_t first, uint32_t count, std::string_view name) const {
    for (uint32_t i = first; i < first + count; ++i) {
        if (view(properties[i].name) == name) return &properties[i];
    }
    return nullptr;
}

}  // namespace zorvik
