// Class clearances: a Classclr set on one net of a class applies to every net
// of that class, so each net written with a Class gets a " classclr:" item for
// every net of its class that carries one, in net order. A Classclr without a
// Class, and a class with more than one carrier, are errors.
//
// The design does not change during a run, so the carriers of every class are
// found once, in one walk over the nets after they are sorted, instead of
// once for every net written. The walk ends by making the net being written
// current again, by its index: names need not be unique.
#include <string>
#include <unordered_map>
#include <vector>

#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/library/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

namespace {

struct ClassCarrier {
    std::string sNetName;
    std::string sClassClr;
};

struct ClassCarriers {
    bool bFound = false;
    std::unordered_map<std::string, std::vector<ClassCarrier>> byClass;
};

ClassCarriers Carriers;

void FindClassCarriers() {
    const int32_t nNetCount = GetNetCount();
    for (int32_t k = 0; k < nNetCount; ++k) {
        MakeNetCurrent(k);
        char sClass[ZorvikBufferSize];
        static constexpr PropertyName Class("Class");
        static constexpr PropertyName ClassClr("Classclr");
        ReadNetProperty(Class, sClass);
        if (sClass[0] == '\0') continue;
        char sClassClr[ZorvikBufferSize];
        ReadNetProperty(ClassClr, sClassClr);
        if (sClassClr[0] == '\0') continue;
        char sName[ZorvikBufferSize];
        CopySymbol(SymbolNetName, sName);
        Carriers.byClass[sClass].push_back({sName, sClassClr});
    }
    Carriers.bFound = true;
    MakeNetCurrent(nCurrentNetIndex);
}

}  // namespace

void ForgetClassCarriers() { Carriers = ClassCarriers{}; }

void WriteClassClearances(const char* sClass, const char* sClassClr) {
    char sNetName[ZorvikBufferSize];
    CopySymbol(SymbolNetName, sNetName);

    if (sClass[0] == '\0') {
        if (sClassClr[0] != '\0') {
            WriteLogLine(LogLineKind::Error, "Classclr found for net ", sNetName, " but no Class definition.");
        }
        return;
    }

    if (!Carriers.bFound) FindClassCarriers();
    const auto found = Carriers.byClass.find(sClass);
    if (found == Carriers.byClass.end()) return;

    int32_t nClassClrCount = 0;
    for (const ClassCarrier& carrier : found->second) {
        if (nClassClrCount > 0) {
            // The class's name ends the error's words, without a full stop.
            WriteLogLine(LogLineKind::Error, "Classclr found for more than one net for class ", sClass);
            WriteString(SessionLogStream, ErrorGoesOn.data());
            WriteString(SessionLogStream, "The second Classclr was found on net ");
            WriteString(SessionLogStream, carrier.sNetName.c_str());
            WriteCrLf(SessionLogStream);
        }
        WriteString(NetlistStream, ClassClearanceKey);
        WriteString(NetlistStream, carrier.sClassClr.c_str());
        ++nClassClrCount;
    }
}
