// Sections written literally, step by step, to compare the program's own
// sections against.
#pragma once

#include <cstdint>

void LiteralWriteBlockDefinitions();
void LiteralWriteClassClearances(const char* sClass, const char* sClassClr);
