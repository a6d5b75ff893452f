// Which names the file name box and the save box may hand to the run: the
// all-files pattern is never a file's name, nor is a folder.
#pragma once

#include <string_view>

// The last part of `path`, after its last '/' (or '\\' on Windows).
inline std::string_view LeafOf(std::string_view path) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

inline bool IsAllFilesPattern(std::string_view path) {
    const std::string_view leaf = LeafOf(path);
    return leaf == "*.*" || leaf == "*";
}

// A chosen "file" that is the all-files pattern, or no name at all, is no
// choice: nothing of the kind may become the netlist's name.
inline bool NamesAFile(std::string_view chosen) { return !LeafOf(chosen).empty() && !IsAllFilesPattern(chosen); }
