// KiCad netlists, in either of the two forms KiCad writes (s-expression and
// XML), read into one neutral form and mapped from there onto a Design.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design.h"

namespace zorvik {

struct KicadComponent {
    std::string ref;
    std::string value;
    std::string footprint;
    std::vector<std::pair<std::string, std::string>> fields;      // name, text
    std::vector<std::pair<std::string, std::string>> properties;  // name, value
};

struct KicadNode {
    std::string ref;
    std::string pin;
    std::string pinfunction;
    std::string pintype;
};

struct KicadNet {
    std::string code;
    bool hasCode = false;
    size_t codeAt = 0;  // the code's place in the file, or the net's without one
    std::string name;
    std::string netClass;
    std::vector<KicadNode> nodes;
};

struct KicadNetlist {
    std::string title, date, rev, company, source;
    std::string comments[4];
    std::vector<KicadComponent> components;
    std::vector<KicadNet> nets;
    // Where the first text lies that holds a control character once KiCad's
    // escapes are undone; npos when none does.
    size_t firstControlAt = std::string_view::npos;

    // Notes `value`, a text read at `at` in the file, and hands it on.
    std::string note(std::string value, size_t at);
};

// Each reader takes the whole file; on failure it sets `error` to one line
// with the file, line and column.
bool ReadKicadSexpr(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error);
bool ReadKicadXml(const std::string& path, std::string_view text, KicadNetlist& netlist, std::string& error);

// Maps the netlist onto the design the library serves: components, nets,
// pins and the titleblock, with KiCad's text escapes undone. Each run of
// control characters in a text becomes one blank (multi-line field texts are
// common), which `design.readerNotice` then tells. A net code that is
// missing, not a number from 0 to 2^31 - 1, or given twice stops the read:
// a made-up number could join two nets. `text` is the file, for places.
// KiCad's unnamed nets become nets without a name (written by their number)
// unless `kicadNetNames`, when they keep KiCad's name like any other net.
bool MapKicadNetlist(const std::string& path, std::string_view text, const KicadNetlist& netlist, Design& design,
                     std::string& error, bool kicadNetNames = false);

// "{slash}" to "/" and KiCad's other escapes; anything else stays as written.
std::string UnescapeKicad(std::string_view text);

}  // namespace zorvik
