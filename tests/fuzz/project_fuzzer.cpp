// Feeds arbitrary bytes to the library as a KiCad project file (--rules, or
// --project-rules finding it beside the netlist),
// with a small KiCad design whose nets carry classes and names that class
// patterns can match, and makes a whole run. Nothing the project holds may
// crash or hang the run, and no byte of it may reach the netlist or the log
// as a control character: the netlist holds no control character but its
// CR LF line ends, the log none but its LF, and the netlist reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "compare/netlist_reader.h"
#include "tests/fuzz/reads_back.h"
#include "generate/generate_netlist.h"
#include "run/library/command_line.h"
#include "run/formatter/run_options.h"

namespace {

constexpr const char kDesign[] = R"design((export (version "E")
  (design (source "board.kicad_sch") (tool "Eeschema 9.0.2"))
  (components
    (comp (ref "R1") (value "10k") (footprint "R_0603"))
    (comp (ref "U1") (value "MCU") (footprint "QFN-32")))
  (nets
    (net (code "1") (name "/power/VCC") (class "Power")
      (node (ref "R1") (pin "1")) (node (ref "U1") (pin "1")))
    (net (code "2") (name "CAN_H")
      (node (ref "R1") (pin "2")) (node (ref "U1") (pin "2")))
    (net (code "3") (name "Net-(U1-PA{slash}3)") (class "Default")
      (node (ref "U1") (pin "3")))
    (net (code "4") (name "")
      (node (ref "U1") (pin "4")))))
)design";

const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base ? base : "/tmp") + "/tarvexnet-project-fuzz-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        std::ofstream(name + "/board.net", std::ios::binary) << kDesign;
        return name;
    }();
    return dir;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The offset of the first control character that is not part of a line end
// of the given kind, or npos.
size_t StrayControl(const std::string& text, bool crlf) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) continue;
        if (crlf && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (!crlf && c == '\n') continue;
        return i;
    }
    return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string dir = ScratchDir();
    const std::string project = dir + "/board.kicad_pro";
    const std::string output = dir + "/out.net";
    const std::string log = dir + "/run.log";
    {
        std::ofstream out(project, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    ::unlink(output.c_str());
    ::unlink(log.c_str());
    // The first byte: the default class, the net names KiCad writes, and
    // the project named with --rules or found with --project-rules (beside
    // the netlist, named after the root schematic it names).
    RunOptions = RunOptionSet{};
    RunOptions.bNetProperties = true;
    std::vector<std::string> words{dir + "/board.net", "--log", log};
    if (data[0] & 4) {
        words.push_back("--project-rules");
    } else {
        words.insert(words.end(), {"--rules", project});
    }
    if (data[0] & 1) words.push_back("--rules-default");
    if (data[0] & 2) words.push_back("--kicad-net-names");
    RunHost host;
    host.commandLine = JoinCommandLine(words);
    const RunOutcome outcome = GenerateNetlist(output.c_str(), nullptr, host);

    const std::string logText = Contents(log);
    if (const size_t at = StrayControl(logText, false); at != std::string::npos) {
        std::fprintf(stderr, "the log holds a control character at byte %zu\n", at);
        std::abort();
    }
    if (outcome != RunOutcome::Written) return 0;
    const std::string netlistText = Contents(output);
    if (const size_t at = StrayControl(netlistText, true); at != std::string::npos) {
        std::fprintf(stderr, "the netlist holds a control character at byte %zu\n", at);
        std::abort();
    }
    compare::Netlist netlist;
    RequireReadsBack(output, netlist);
    return 0;
}
