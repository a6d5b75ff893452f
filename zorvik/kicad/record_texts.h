// What the netlist's records can hold of a KiCad text: the netlist writes
// texts as they are, so a character that would end a quoted text, an item or
// a record early is written '_' instead. Each function gives the text as it
// is to be written, or nothing when the text can be written as it is (the
// common case, found without a copy).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// A text written between single quotes (a reference, a value, a footprint,
// an attribute or article): no single quote.
std::optional<std::string> QuotedSafe(std::string_view text);

// A net name, written bare before " : " and the pins: no " : " (nor a last
// " :", which the " : " after it would join), and no " (option='", which
// would open the net's option string.
std::optional<std::string> NetNameSafe(std::string_view name);

// A pin number or name, written bare after its quoted reference and ended
// by "; ": no "; " and no single quote.
std::optional<std::string> PinSafe(std::string_view pin);

// A class name, an item of the blank-separated option string quoted in
// single quotes: no blank, no single quote and no control character.
std::optional<std::string> ClassSafe(std::string_view name);

// The notice that `file`'s class `name` is written `safe`.
std::string ClassRenamedNotice(std::string_view file, std::string_view name, std::string_view safe);

}  // namespace zorvik
