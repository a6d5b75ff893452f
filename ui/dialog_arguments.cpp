#include "ui/dialog_arguments.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/arguments.h"
#include "cli/cli_app.h"

namespace {

// The row of the option `word` names, or nullptr for any other word.
const OptionRow* RowOf(std::string_view word) {
    for (const OptionRow& row : RunOptionRows()) {
        const bool shortForm = row.shortName != 0 && word.size() == 2 && word[0] == '-' && word[1] == row.shortName;
        if (word == row.name || shortForm) return &row;
    }
    return nullptr;
}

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
    bool haveDesign = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (const OptionRow* row = RowOf(word); row != nullptr && row->valueName != nullptr) {
            if (i + 1 < arguments.size() && word == "--log") found.logFile = arguments[i + 1];
            ++i;
        } else if (word.size() > 1 && word[0] == '-') {
            continue;
        } else if (!haveDesign) {
            haveDesign = true;
            if (word != "-" && !word.empty()) found.designFolder = FolderOf(word);
        }
    }
    return found;
}
