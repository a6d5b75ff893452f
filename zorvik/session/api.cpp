// The library's exported functions: thin C entry points over one Session.

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/system/system_files.h"
#include "run/text/text_copy.h"
#include "run/library/zorvik.h"
#include "command_line.h"
#include "zorvik/design/control_characters.h"
#include "design_reader.h"
#include "zorvik/output/output_files.h"
#include "session.h"

namespace {

std::unique_ptr<zorvik::Session> gSession;

constexpr size_t kMaxText = ZorvikBufferSize - 1;

std::string_view Safe(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// Copies at most 255 bytes and the zero. A text that does not fit is cut
// before the character that would not fit whole, so the buffer never ends in
// part of a UTF-8 character.
void CopyOut(std::string_view text, char* buffer) {
    if (buffer == nullptr) return;
    // Most texts are a few bytes, and callers measure them at once. (An
    // empty view may point nowhere.)
    if (!text.empty() && CopyShortWithZeros(text.data(), text.size(), buffer)) return;
    size_t n = text.size();
    if (n > kMaxText) {
        n = kMaxText;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n > 0) std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A property lookup's answer: the value into the buffer, 1 when it exists;
// an empty buffer and 0 when it does not, the common case, done at once.
int32_t PropertyOut(const zorvik::Property* p, char* buffer) {
    if (p == nullptr) {
        if (buffer != nullptr) buffer[0] = '\0';
        return 0;
    }
    CopyOut(gSession->text(p->value), buffer);
    return 1;
}

// The reason the last run that failed gave, for front ends that
// show it to a person; see LastFailure.
std::string gLastFailure;

// One line on standard error: what a reader changed in the design. Every
// line the library writes goes out with its control characters escaped.
// With KeepOutputInMemory: the runs' netlist (stream 1) and what they
// would write on standard error (stream 0's copy there, the notices and
// the failure lines), kept since the last InitNetDLL.
bool gKeepInMemory = false;
std::string gKeptNetlist;
std::string gKeptStandardError;
// With GiveDesign: the next run's design, already read.
zorvik::SourceBytes gGivenDesign;
bool gDesignGiven = false;

// The notices the last run told (not its failure lines), for NoticeCount.
int32_t gNoticeCount = 0;

void ReportNotice(const std::string& notice) {
    const std::string line = zorvik::EscapedMessage(notice) + "\n";
    if (gKeepInMemory) {
        gKeptStandardError += line;
        return;
    }
    ssize_t ignored = os::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// One line on standard error, kept for LastFailure: why a run failed; then
// the lines it quotes, on standard error only.
void ReportFailure(const std::string& why, const std::vector<std::string>& quoted = {}) {
    gLastFailure = zorvik::EscapedMessage(why);
    ReportNotice(why);
    for (const std::string& line : quoted) ReportNotice(line);
}

}  // namespace

extern "C" {

int32_t InitNetDLL(const char* commandLine, const char* outputFile, const char* /*secondText*/,
                   void* /*window*/) {
    gSession.reset();  // a run that was never ended is abandoned
    gLastFailure.clear();
    gNoticeCount = 0;
    gKeptNetlist.clear();
    gKeptStandardError.clear();
    auto session = std::make_unique<zorvik::Session>();
    if (gKeepInMemory) session->keepInMemory(&gKeptNetlist, &gKeptStandardError);
    if (gDesignGiven) session->readDesignFrom(std::move(gGivenDesign));
    gDesignGiven = false;
    std::string error;
    if (!session->start(Safe(commandLine), Safe(outputFile), error)) {
        ReportFailure(error, session->quotedOutput());
        return 1;
    }
    for (const std::string& notice : session->readerNotices()) ReportNotice(notice);
    gNoticeCount = static_cast<int32_t>(session->readerNotices().size());
    gSession = std::move(session);
    return 0;
}

// Not one of the 22: the one line that the last failed InitNetDLL or
// NetDLLCleanup wrote to standard error, without its line end; an empty
// text when the last of them succeeded. The text stays valid until the next
// of these calls. Front ends look it up at run time, so that a library
// without it can still stand in.
ZORVIK_API const char* LastFailure(void) { return gLastFailure.c_str(); }

// Not one of the 22 either: with `keep` not 0, the runs that follow keep
// their netlist and what they would write on standard error in memory, for
// KeptOutput, and write neither a netlist file nor standard error (a log
// file asked for is still written; the output file's name is not looked
// at); with 0, runs write as before. Looked
// up at run time, like LastFailure: `diff` takes a design's netlist so.
ZORVIK_API void KeepOutputInMemory(int32_t keep) { gKeepInMemory = keep != 0; }

// Not one of the 22 either: the next InitNetDLL reads its design from a
// copy of these `length` bytes, not from the file its command line names,
// which names the design in its messages; null takes a given design back.
// Returns 0. Looked up at run time, like LastFailure: `diff` hands over a
// design it has read so, standard input among them.
ZORVIK_API int32_t GiveDesign(const char* bytes, size_t length) {
    gDesignGiven = bytes != nullptr;
    if (gDesignGiven) {
        gGivenDesign.copy(bytes, length);
    } else {
        gGivenDesign = zorvik::SourceBytes();
    }
    return 0;
}

// What the run since the last InitNetDLL kept of `stream` (1: the netlist;
// 0: what it would have written on standard error), its bytes and their
// count in *length; null for another stream. Valid until the next
// InitNetDLL.
ZORVIK_API const char* KeptOutput(int32_t stream, size_t* length) {
    const std::string* kept = stream == 1 ? &gKeptNetlist : stream == 0 ? &gKeptStandardError : nullptr;
    if (length != nullptr) *length = kept != nullptr ? kept->size() : 0;
    return kept != nullptr ? kept->data() : nullptr;
}

// Not one of the 22 either: line `index` (from 0) of what the design of the
// run holds that cannot be right, "Error: ... Please correct this"; null
// past the last one, or with no run. The formatter writes each on the
// session log and counts it as an error. Looked up at run time, like
// LastFailure.
ZORVIK_API const char* DesignFault(int32_t index) {
    if (!gSession || index < 0 || static_cast<size_t>(index) >= gSession->faults().size()) return nullptr;
    return gSession->faults()[static_cast<size_t>(index)].c_str();
}

int32_t NetDLLCleanup(void) {
    gLastFailure.clear();
    if (!gSession) return 0;
    std::string error;
    const bool ok = gSession->finish(error);
    const std::string notice = gSession->afterRunNotice();
    gSession.reset();
    if (!ok) {
        ReportFailure(error);
        return 1;
    }
    if (!notice.empty()) {
        ReportNotice(notice);
        ++gNoticeCount;
    }
    return 0;
}

// Not one of the 22 either: how many notices (what a reader changed, advice
// on the design; not errors) the last run told on standard error and in its
// log file. Valid until the next InitNetDLL. The dialog shows the log of a
// run that has them. Looked up at run time, like LastFailure.
ZORVIK_API int32_t NoticeCount(void) { return gNoticeCount; }

void SetPinMap(int32_t pinType, const char* typeName) {
    if (gSession) gSession->setPinMap(pinType, Safe(typeName));
}

void SetCharSet(const char* digits) {
    if (gSession) gSession->setCharSet(Safe(digits));
}

void SetNumberWidth(int32_t width) {
    if (gSession) gSession->setNumberWidth(width);
}

int32_t LoadInstance(void) { return gSession && gSession->loadInstance() ? 1 : 0; }

void RewindInstanceFile(void) {
    if (gSession) gSession->rewindInstances();
}

int32_t GetNetCount(void) { return gSession ? gSession->netCount() : 0; }

void SortNets(void) {
    if (gSession) gSession->sortNets();
}

void MakeNetCurrent(int32_t netIndex) {
    if (gSession) gSession->makeNetCurrent(netIndex);
}

int32_t FirstNetPin(void) { return gSession && gSession->firstNetPin() ? 1 : 0; }

int32_t NextNetPin(void) { return gSession && gSession->nextNetPin() ? 1 : 0; }

void CopySymbol(int32_t symbol, char* buffer) {
    CopyOut(gSession ? gSession->symbol(symbol) : std::string_view(), buffer);
}

void WriteSymbol(int32_t stream, int32_t symbol) {
    if (gSession) gSession->write(stream, gSession->symbol(symbol));
}

int32_t SymbolLength(int32_t symbol) {
    return gSession ? static_cast<int32_t>(gSession->symbol(symbol).size()) : 0;
}

int32_t GetStandardSymbol(int32_t symbol) {
    if (!gSession) return 0;
    const std::string_view text = gSession->symbol(symbol);
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

int32_t GetNamedPartProperty(const char* name, char* buffer) {
    const zorvik::Property* p = gSession && name && gSession->componentMayHave(name)
                                    ? gSession->partProperty(name) : nullptr;
    if (gSession && name) gSession->notePartLookup(name, p);
    return PropertyOut(p, buffer);
}

int32_t GetNamedNetProperty(const char* name, char* buffer) {
    const zorvik::Property* p = gSession && name && gSession->netMayHave(name)
                                    ? gSession->netProperty(name) : nullptr;
    return PropertyOut(p, buffer);
}

int32_t CLen(const char* buffer) { return buffer ? static_cast<int32_t>(std::strlen(buffer)) : 0; }

int32_t PadSpaces(char* buffer, int32_t width) {
    if (buffer == nullptr) return 0;
    size_t length = std::strlen(buffer);
    const size_t target = width < 0 ? 0 : (static_cast<size_t>(width) > kMaxText ? kMaxText : static_cast<size_t>(width));
    // A text already as wide is left untouched, its zero included: callers
    // measure the buffer straight after, and a fresh store there would keep
    // that read waiting.
    if (length < target) {
        while (length < target) buffer[length++] = ' ';
        buffer[length] = '\0';
    }
    return static_cast<int32_t>(length);
}

void WriteString(int32_t stream, const char* text) {
    if (gSession && text) gSession->writeText(stream, text);
}

void WriteCrLf(int32_t stream) {
    if (gSession) gSession->endLine(stream);
}

}  // extern "C"
