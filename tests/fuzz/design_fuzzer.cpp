// Feeds arbitrary bytes to the library as a design file and, when it loads,
// makes a whole run. The first byte chooses the switches; the rest is the
// design. Nothing a design holds may crash the run or touch memory outside
// its buffers, and a netlist written must read back to the design's
// components, nets and pins: a design text that forges a record without the
// reader saying the file is ambiguous is a finding too.
//
// An input that ends in a NUL byte and one more (no design holds a NUL)
// takes that last byte as the run's other choices: --part-number-field
// names, --project-rules with a project beside the design, named after the
// root schematic the design names, and standard error closed (given the
// null device as the programs give it) or on a full device, where nothing
// may be put in place.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "compare/netlist_reader.h"
#include "tests/fuzz/reads_back.h"

#include "run/library/command_line.h"
#include "generate/generate_netlist.h"
#include "run/formatter/run_options.h"
#include "run/system/system_files.h"
#include "tests/design_view.h"

namespace {

const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base ? base : "/tmp") + "/tarvexnet-fuzz-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        return name;
    }();
    return dir;
}

// The choices of an input's trailer.
enum Choice : uint8_t {
    kFieldMpn = 1,         // --part-number-field MPN
    kFieldValue = 2,       // --part-number-field Value
    kFieldDash = 4,        // --part-number-field -MPN
    kProjectRules = 8,     // --project-rules, a project written beside the design
    kErrorsClosed = 16,    // standard error closed, then given the null device
    kErrorsFull = 32,      // standard error on /dev/full: nothing may be written
    kFieldTwice = 64,      // --part-number-field MPN given again
};

constexpr const char kProject[] = R"({"meta":{"version":4},"net_settings":{"classes":[)"
                                  R"({"name":"Default","clearance":0.2,"track_width":0.25},)"
                                  R"({"name":"Power","clearance":0.3,"priority":1},{"name":"Any","priority":2}],)"
                                  R"("netclass_patterns":[{"netclass":"Power","pattern":"VCC"},)"
                                  R"({"netclass":"Power","pattern":"+*"},{"netclass":"Any","pattern":"*"}]}})";

// The project file's name for the root schematic the design names, as
// --project-rules looks for it beside the design: "" when none is named.
std::string ProjectBeside(std::string_view design) {
    std::string_view source;
    if (const size_t at = design.find("(source \""); at != std::string_view::npos) {
        source = design.substr(at + 9);
        source = source.substr(0, source.find('"'));
    } else if (const size_t tag = design.find("<source>"); tag != std::string_view::npos) {
        source = design.substr(tag + 8);
        source = source.substr(0, source.find('<'));
    }
    if (const size_t slash = source.find_last_of("/\\"); slash != std::string_view::npos) source.remove_prefix(slash + 1);
    if (const size_t dot = source.rfind('.'); dot != std::string_view::npos && dot > 0) source = source.substr(0, dot);
    if (source.empty() || source.size() > 200 || source == "." || source == ".." ||
        source.find('\0') != std::string_view::npos) {
        return "";
    }
    return ScratchDir() + "/" + std::string(source) + ".kicad_pro";
}

// Standard error as a choice asks, for one run; put back as it was after.
class ErrorsDuringRun {
public:
    explicit ErrorsDuringRun(uint8_t choices) {
        if ((choices & (kErrorsClosed | kErrorsFull)) == 0) return;
        saved_ = ::dup(2);
        if (choices & kErrorsFull) {
            const int full = ::open("/dev/full", O_WRONLY);
            if (full < 0 || ::dup2(full, 2) < 0) std::abort();
            ::close(full);
        } else {
            ::close(2);
            if (!os::OpenClosedStandardStreams()) std::abort();
        }
    }
    ~ErrorsDuringRun() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    ErrorsDuringRun(const ErrorsDuringRun&) = delete;
    ErrorsDuringRun& operator=(const ErrorsDuringRun&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t choices = 0;
    if (size >= 3 && data[size - 2] == 0) {
        choices = data[size - 1];
        size -= 2;
    }
    const std::string design = ScratchDir() + "/design.json";
    const std::string output = ScratchDir() + "/out.net";
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::ofstream out(design, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ::unlink(output.c_str());
    const uint8_t switches = data[0];
    RunOptions.bSortByNetName = switches & 1;
    RunOptions.bPartProperties = switches & 2;
    RunOptions.bArticleProperty = switches & 4;
    RunOptions.bNetProperties = switches & 8;
    RunOptions.bTitleblockHeader = switches & 16;
    RunOptions.bHighspeed = switches & 32;
    const int source = (switches >> 6) & 3;
    RunOptions.bUseArticle = source == 1;
    RunOptions.bUsePartNumber = source == 0;
    RunOptions.bUseVarenummer = source == 2;

    std::vector<std::string> words{design};
    if (choices & kFieldMpn) words.insert(words.end(), {"--part-number-field", "MPN"});
    if (choices & kFieldValue) words.insert(words.end(), {"--part-number-field", "Value"});
    if (choices & kFieldDash) words.insert(words.end(), {"--part-number-field", "-MPN"});
    if (choices & kFieldTwice) words.insert(words.end(), {"--part-number-field", "MPN"});
    std::string project;
    if (choices & kProjectRules) {
        words.push_back("--project-rules");
        project = ProjectBeside(text);
        if (!project.empty()) std::ofstream(project, std::ios::binary | std::ios::trunc) << kProject;
    }
    RunHost host;
    host.commandLine = JoinCommandLine(words);
    RunOutcome outcome;
    {
        const ErrorsDuringRun errors(choices);
        outcome = GenerateNetlist(output.c_str(), nullptr, host);
    }
    struct RemoveProject {
        const std::string& path;
        ~RemoveProject() {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } removeProject{project};
    // A log that standard error did not take leaves nothing in place.
    if ((choices & kErrorsFull) && (outcome == RunOutcome::Written || ::access(output.c_str(), F_OK) == 0)) {
        std::fprintf(stderr, "a run whose log could not be written put its netlist in place\n");
        std::abort();
    }
    if (outcome != RunOutcome::Written) return 0;

    DesignView view;
    if (!ViewDesign(host.commandLine, ScratchDir() + "/view.net", RunOptions.bSortByNetName, view)) std::abort();
    // A line break inside a text would end a record early and could forge
    // one: no design text may reach the netlist with one.
    if (view.textsHoldLineBreaks) {
        std::fprintf(stderr, "a design text reached the netlist with a line break in it\n");
        std::abort();
    }

    compare::Netlist netlist;
    RequireReadsBack(output, netlist);
    // Texts with quotes can make a netlist no reader can split for certain;
    // the reader must then have said so, or the design shows it.
    if (!netlist.ambiguities.empty() || ViewHoldsQuotes(view)) return 0;
    if (const std::string difference = FirstDifference(view, netlist); !difference.empty()) {
        std::fprintf(stderr, "the netlist written reads back to another design: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
