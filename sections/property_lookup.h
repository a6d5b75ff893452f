// Property lookup as every section asks it: under the capitalised name first
// and, when that gives an empty text, under the same name in lower case.
#pragma once

#include <cstdint>

// Reads a part property of the current component into `sValue` (a library
// buffer). Returns the library's result code of the last lookup made.
int32_t ReadPartProperty(const char* sName, char* sValue);

// The same for a property of the current net.
int32_t ReadNetProperty(const char* sName, char* sValue);
