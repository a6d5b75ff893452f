/*
 * Joins the arguments into one command line, quoting any argument that the library could otherwise
 * split, drop or misread.
 */
#include "run/library/command_line.h"

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& arg : arguments) {
        if (!text.empty()) text += ' ';
        // An empty argument fails this test and becomes "", so it keeps its place; a"b becomes
        // "a\"b".
        if (!arg.empty() && arg.find_first_of(" \t\"\\") == std::string::npos) {
            text += arg;
            continue;
        }
        text += '"';
        for (const char c : arg) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}
