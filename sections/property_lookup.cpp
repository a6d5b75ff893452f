/*
 * Reads a part or net property under its written name and, if that leaves the buffer empty, again
 * under its lower-case form, returning the result code of whichever lookup ran last.
 */
#include "sections/property_lookup.h"

#include "run/zorvik.h"

namespace {

using Lookup = int32_t (*)(const char*, char*);

int32_t ReadWithLowerCaseRetry(Lookup lookup, const PropertyName& name, char* sValue) {
    sValue[0] = '\0';
    const int32_t nResult = lookup(name.sName, sValue);
    if (sValue[0] != '\0') return nResult;
    return lookup(name.sLower, sValue);
}

}  // namespace

int32_t ReadPartProperty(const PropertyName& name, char* sValue) {
    return ReadWithLowerCaseRetry(GetNamedPartProperty, name, sValue);
}

int32_t ReadNetProperty(const PropertyName& name, char* sValue) {
    return ReadWithLowerCaseRetry(GetNamedNetProperty, name, sValue);
}
