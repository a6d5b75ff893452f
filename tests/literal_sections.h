// Sections written literally, step by step, to compare the program's own
// sections against.
#pragma once

void LiteralWriteBlockDefinitions();
