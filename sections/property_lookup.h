// Property lookup as every section asks it: under the capitalised name first
// and, when that gives an empty text, under the same name in lower case.
#pragma once

#include <cstdint>

#include "run/library/zorvik.h"

// A property name with its all-lower-case form, made once (at compile time
// for the sections' tables) rather than at every lookup.
struct PropertyName {
    static constexpr int nMaxLength = 31;
    char sName[nMaxLength + 1] = {};
    char sLower[nMaxLength + 1] = {};

    constexpr PropertyName(const char* s) {  // NOLINT: names are written as literals
        for (int n = 0; s[n] != '\0' && n < nMaxLength; ++n) {
            sName[n] = s[n];
            sLower[n] = (s[n] >= 'A' && s[n] <= 'Z') ? static_cast<char>(s[n] - 'A' + 'a') : s[n];
        }
    }
};

// Reads a property through `lookup` (one of the library's two named
// lookups) into `sValue` (a library buffer). Returns the library's result
// code of the last lookup made. Inline: a run makes millions of these, most
// of them finding nothing, and a call of its own would cost more than the
// work.
template <int32_t (*lookup)(const char*, char*)>
inline int32_t ReadWithLowerCaseRetry(const PropertyName& name, char* sValue) {
    sValue[0] = '\0';
    const int32_t nResult = lookup(name.sName, sValue);
    if (sValue[0] != '\0') return nResult;
    return lookup(name.sLower, sValue);
}

// Reads a part property of the current component.
inline int32_t ReadPartProperty(const PropertyName& name, char* sValue) {
    return ReadWithLowerCaseRetry<GetNamedPartProperty>(name, sValue);
}

// The same for a property of the current net.
inline int32_t ReadNetProperty(const PropertyName& name, char* sValue) {
    return ReadWithLowerCaseRetry<GetNamedNetProperty>(name, sValue);
}
