/*
 * Exports a schematic's netlist with kicad-cli, in KiCad XML, into a new temporary folder that the
 * object watches. run finds the program and works out the root schematic, either the design itself
 * or the one named after a project file. It records a project file beside the schematic when there
 * is one, creates the folder, then runs the export and checks both the exit status and the written
 * file. The destructor calls RemoveWatchedFolder only when folder_ shows that run created the
 * folder.
 */
#include "kicad_cli.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zorvik/output/output_signals.h"
#include "run/system/system_files.h"

namespace zorvik {
namespace {

constexpr const char* kSchematic = ".kicad_sch";
constexpr const char* kProject = ".kicad_pro";

// Only the text's bytes are lowercased, so every suffix must be given in lowercase: "A.KICAD_SCH"
// matches. The text must be longer than the suffix, so ".kicad_sch" on its own does not match.
bool EndsWith(const std::string& text, std::string_view suffix) {
    if (text.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    os::Stat st {};
    return os::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder for temporary files: TMPDIR when it names one, else the
// system's.
std::string TemporaryFolder() {
    // TMPDIR is used only when it is set, not empty, and a directory. Otherwise the system default
    // is used.
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0') {
        os::Stat st {};
        if (os::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
    }
    return os::DefaultTemporaryFolder();
}

// What the program printed, a line each.
void Quote(const os::ProgramRun& run, std::vector<std::string>& printed) {
    // Splits the output on '\n' and drops any trailing '\r' and any empty line: "a\r\n\nb" gives
    // two lines. A note follows when the output was cut, and if nothing was kept, one line says
    // so, so Quote always adds at least one line.
    size_t from = 0;
    bool any = false;
    while (from < run.output.size()) {
        size_t end = run.output.find('\n', from);
        if (end == std::string::npos) end = run.output.size();
        std::string line = run.output.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            printed.push_back("kicad-cli: " + line);
            any = true;
        }
        from = end + 1;
    }
    if (run.outputCut) printed.push_back("kicad-cli: (more output, not kept)");
    if (!any && !run.outputCut) printed.push_back("kicad-cli printed nothing");
}

}  // namespace

bool NamesKicadProject(const std::string& path) { return EndsWith(path, kSchematic) || EndsWith(path, kProject); }

KicadCliExport::~KicadCliExport() {
    if (folder_) RemoveWatchedFolder();
}

bool KicadCliExport::run(const std::string& design, const std::string& program, const std::string& variant,
                         bool& missing, std::string& error, std::vector<std::string>& printed) {
    missing = false;
    error.clear();
    printed.clear();
    // Only a missing default kicad-cli sets `missing`. A program named explicitly but not found is
    // an error.
    const std::string found = os::FindProgram(program.empty() ? "kicad-cli" : program);
    if (found.empty()) {
        if (program.empty()) {
            missing = true;
            return false;
        }
        error = design + ": --kicad-cli " + program + ": no such program on PATH";
        return false;
    }
    // The root schematic: the design itself, or the one a project is named after.
    std::string schematic = design;
    if (EndsWith(design, kProject)) {
        // Strips the project suffix by its length, so "X.KICAD_PRO" becomes "X.kicad_sch".
        schematic = design.substr(0, design.size() - std::strlen(kProject)) + kSchematic;
        if (!IsRegularFile(schematic)) {
            error = design + ": no root schematic " + schematic + " beside the project file";
            return false;
        }
    } else if (!IsRegularFile(schematic)) {
        error = schematic + ": no such schematic file";
        return false;
    }
    // For "b.kicad_sch" this gives "b.kicad_pro". project_ is set only when that file exists.
    const std::string project = schematic.substr(0, schematic.size() - std::strlen(kSchematic)) + kProject;
    if (IsRegularFile(project)) project_ = project;
    shown_ = "kicad-cli's netlist of " + schematic;

    std::string folder = TemporaryFolder();
    // Adds a '/' unless the folder already ends with one of os::kSeparators.
    if (!folder.empty() && folder.find_last_of(os::kSeparators) != folder.size() - 1) folder += "/";
    folder += "tarvexnet-kicad-cli-XXXXXX";
    const std::string file = "netlist.xml";
    if (!CreateWatchedFolder(folder, file)) {
        error = design + ": cannot make a temporary folder for kicad-cli's netlist in " + TemporaryFolder() + ": " +
                std::strerror(errno);
        return false;
    }
    // Set only after creation succeeds, so a failed creation leaves nothing for the destructor to
    // remove.
    folder_ = true;
    netlist_ = folder + "/" + file;

    // A name that starts with a dash would read as one of kicad-cli's options.
    const std::string schematicWord = schematic[0] == '-' ? "./" + schematic : schematic;
    // The options come first and the schematic last, after any --variant.
    std::vector<std::string> words{found, "sch", "export", "netlist", "--format", "kicadxml", "-o", netlist_};
    if (!variant.empty()) words.insert(words.end(), {"--variant", variant});
    words.push_back(schematicWord);
    os::ProgramRun ran;
    std::string why;
    if (!os::RunProgram(words, ran, why, WatchProgram)) {
        error = design + ": " + why;
        return false;
    }
    // A signal is reported in preference to an exit status.
    if (ran.signal != 0 || ran.exitStatus != 0) {
        error = design + ": " + found + " sch export netlist " +
                (ran.signal != 0 ? "was ended by signal " + std::to_string(ran.signal)
                                 : "failed with exit status " + std::to_string(ran.exitStatus)) +
                "; no netlist is written";
        Quote(ran, printed);
        return false;
    }
    // A zero exit status with no file is still a failure, and the output is quoted as in the other
    // failure case.
    if (!IsRegularFile(netlist_)) {
        error = design + ": " + found + " sch export netlist exited with status 0 but wrote no netlist";
        Quote(ran, printed);
        return false;
    }
    return true;
}

}  // namespace zorvik
