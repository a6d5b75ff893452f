// A check of XML's structure over a file's bytes, for the messages of a
// netlist that the XML parser refused: the first byte where the markup
// breaks, what stands there and what should. It runs only once the parser
// has failed, so a good netlist never pays for it, and it is no stricter
// than the parser where the parser lets a thing pass (entities, text
// outside the root).
#pragma once

#include <cstddef>
#include <string>

namespace zorvik {

struct XmlSyntaxFault {
    size_t offset = 0;    // the byte at fault; the text's size for its end
    std::string message;  // "found end of file, expected '</nets>' ..."
};

// True, with `fault` set, when the markup of `text` breaks.
bool FindXmlSyntaxFault(const char* text, size_t size, XmlSyntaxFault& fault);

}  // namespace zorvik
