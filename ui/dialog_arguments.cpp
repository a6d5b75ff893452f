#include "ui/dialog_arguments.h"

#include <filesystem>
#include <system_error>

#include "run/library/library_switches.h"

namespace {

// A name as the file system takes it: UTF-8 on Windows, bytes elsewhere.
std::filesystem::path PathOf(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string NameOf(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The folder of the design file, when it exists.
std::string FolderOf(const std::string& design) {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::absolute(PathOf(design), failed).lexically_normal().parent_path();
    if (failed || !std::filesystem::is_directory(folder, failed)) return {};
    return NameOf(folder);
}

}  // namespace

DialogArguments ReadDialogArguments(const std::vector<std::string>& arguments) {
    DialogArguments found;
    LibrarySwitches switches;
    bool haveDesign = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // A switch given wrongly is the run's to say; the words it takes are
        // never the design.
        std::string problem;
        if (ReadLibrarySwitch(arguments, i, switches, problem) != SwitchWord::Other) continue;
        if (word.size() > 1 && word[0] == '-') continue;
        if (!haveDesign) {
            haveDesign = true;
            if (word != "-" && !word.empty()) found.designFolder = FolderOf(word);
        }
    }
    found.logFile = switches.logFile;
    return found;
}
