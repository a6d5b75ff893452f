// Control characters (U+0000 to U+001F and U+007F) in design texts. None may
// reach the netlist or the session log: a line break there would start a
// record of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run/text/escaped_text.h"  // IsControlCharacter: the one rule of what a control character is

namespace zorvik {

// The offset of the first control character in `text`, or npos.
size_t FirstControlCharacter(std::string_view text);

// Whether `text` may need a change before it is written: it holds a
// control character or a '{' (which may open one of KiCad's escapes).
bool MayNeedChange(std::string_view text);

// Makes each run of control characters in `text` one blank; true when it
// changed anything.
bool BlankControlRuns(std::string& text);

// The words for a control character in a message: "U+000A".
std::string ControlCharacterName(unsigned char c);

// A message line as it may be shown: each control character in it written
// as an escape ("\n", "\r", "\t", else "\x1B"), so that no text a message
// quotes can end the line, start another or drive the terminal.
std::string EscapedMessage(std::string_view line);

}  // namespace zorvik
