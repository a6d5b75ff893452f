#include "sections/property_lookup.h"

#include "run/zorvik.h"

namespace {

using Lookup = int32_t (*)(const char*, char*);

int32_t ReadWithLowerCaseRetry(Lookup lookup, const char* sName, char* sValue) {
    sValue[0] = '\0';
    const int32_t nResult = lookup(sName, sValue);
    if (CLen(sValue) > 0) return nResult;
    char sLower[ZorvikBufferSize];
    int32_t n = 0;
    for (; sName[n] != '\0' && n < ZorvikBufferSize - 1; ++n) {
        const char c = sName[n];
        sLower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    sLower[n] = '\0';
    return lookup(sLower, sValue);
}

}  // namespace

int32_t ReadPartProperty(const char* sName, char* sValue) {
    return ReadWithLowerCaseRetry(GetNamedPartProperty, sName, sValue);
}

int32_t ReadNetProperty(const char* sName, char* sValue) {
    return ReadWithLowerCaseRetry(GetNamedNetProperty, sName, sValue);
}
