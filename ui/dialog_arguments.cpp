#include "ui/dialog_arguments.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

DialogArguments ReadDialogArguments(const std::vector<std::string>& arguments) {
    DialogArguments found;
    bool haveDesign = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--log" || word == "--rules") {
            if (i + 1 < arguments.size() && word == "--log") found.logFile = QFile::decodeName(arguments[i + 1].c_str());
            ++i;
        } else if (word.size() > 1 && word[0] == '-') {
            continue;
        } else if (!haveDesign) {
            haveDesign = true;
            if (word != "-" && !word.empty()) {
                const QFileInfo design(QFile::decodeName(word.c_str()));
                if (design.absoluteDir().exists()) found.designFolder = design.absolutePath();
            }
        }
    }
    return found;
}
