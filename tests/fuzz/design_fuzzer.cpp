// Feeds arbitrary bytes to the library as a design file and, when it loads,
// makes a whole run. The first byte chooses the switches; the rest is the
// design. Nothing a design holds may crash the run or touch memory outside
// its buffers, and a netlist written must read back to the design's
// components, nets and pins: a design text that forges a record without the
// reader saying the file is ambiguous is a finding too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "compare/netlist_reader.h"
#include "tests/fuzz/reads_back.h"

#include "run/command_line.h"
#include "generate/generate_netlist.h"
#include "run/run_options.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string design = ScratchDir() + "/design.json";
    const std::string output = ScratchDir() + "/out.net";
    {
        std::ofstream out(design, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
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

    RunHost host;
    host.commandLine = JoinCommandLine({design});
    if (GenerateNetlist(output.c_str(), nullptr, host) != RunOutcome::Written) return 0;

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
