#include "generate/generate_netlist.h"

#include <vector>

#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/library/optional_exports.h"
#include "run/formatter/run_options.h"
#include "run/formatter/run_status.h"
#include "run/library/zorvik.h"
#include "sections/sections.h"


namespace {

// An 8-bit copy ending in a zero, as the library takes its texts.
std::vector<char> LibraryText(const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    return copy;
}

// The library's lines on what the design holds that cannot be right: each
// an error of the run.
void WriteDesignFaults() {
    const auto DesignFault = OptionalDesignFault();
    if (DesignFault == nullptr) return;
    for (int32_t nFault = 0; const char* sFault = DesignFault(nFault); ++nFault) {
        WriteString(SessionLogStream, sFault);
        WriteCrLf(SessionLogStream);
        RaiseStatus(RunStatus::Errors);
    }
}

void ShowRunStatus(const RunHost& host) {
    if (!host.showStatusMessage) return;
    if (RunStatusSoFar == RunStatus::Errors) {
        host.showStatusMessage("Netlister reported errors -- check Session Log");
    } else if (RunStatusSoFar == RunStatus::Warnings) {
        host.showStatusMessage("Netlister reported warnings -- check Session Log");
    }
}

}  // namespace

void EndNetLine() { WriteCrLf(NetlistStream); }

void WriteTrailer() {
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, EndBanner);
    WriteString(SessionLogStream, "Done");
    WriteCrLf(SessionLogStream);
}

RunOutcome GenerateNetlist(const char* sOutputFile, const char* sSecondText, const RunHost& host) {
    ClearRunStatus();
    std::vector<char> sCommandLine = LibraryText(host.commandLine);
    std::vector<char> sOutput = LibraryText(sOutputFile ? sOutputFile : "");
    // The second text is null from every front end; it is handed on because
    // the library's start takes it.
    std::vector<char> sSecond;
    if (sSecondText) sSecond = LibraryText(sSecondText);

    if (InitNetDLL(sCommandLine.data(), sOutput.data(), sSecondText ? sSecond.data() : nullptr,
                   host.windowHandle) != 0) {
        ShowRunStatus(host);
        return RunOutcome::NotStarted;
    }

    const int32_t nNetCount = GetNetCount();
    ForgetClassCarriers();

    BeginNetlist();
    WriteDesignFaults();
    WriteComponentList();
    WriteBlockDefinitions();

    for (int32_t nNet = 0; nNet < nNetCount; ++nNet) {
        nCurrentNetIndex = nNet;
        MakeNetCurrent(nNet);
        WriteNetName();
        WriteNetOptions();
        WriteString(NetlistStream, NetPinsSeparator.data());
        WriteNetPinList();
        EndNetLine();
    }

    ForgetClassCarriers();

    WriteTrailer();
    const bool bWritten = NetDLLCleanup() == 0;
    // A netlist that could not be put in place has no log to look at for
    // errors: the library's reason is the last word.
    if (bWritten) ShowRunStatus(host);
    return bWritten ? RunOutcome::Written : RunOutcome::NotWritten;
}
