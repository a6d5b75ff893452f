// Building the library's command line from a program's own arguments.
#pragma once

#include <string>
#include <vector>

// Joins the arguments with one blank. An argument that is empty or holds a
// blank, tab, quote or backslash goes between double quotes, with quotes and
// backslashes escaped inside, so the library splits the text back into exactly these
// arguments.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
