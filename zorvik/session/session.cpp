#include "session.h"

#include <algorithm>
#include <unordered_set>

#include "command_line.h"
#include "design_reader.h"
#include "net_order.h"
#include "part_numbers.h"
#include "run/format/netlist_words.h"

namespace zorvik {

bool Session::start(std::string_view commandLine, std::string_view outputFile, std::string& error) {
    LibraryArguments args;
    if (!ParseLibraryArguments(commandLine, args, error)) return false;
    const std::string output(outputFile);
    if (output.empty()) {
        error = "no output file given";
        return false;
    }
    if (!checkOutputs(args, output, error)) return false;
    // From here on a failure is told in the log file too: it replaces the
    // log of an earlier run, which must not read as this one's.
    if (!log_.openLogFile(args.logFile, error, memoryLog_)) return false;
    const auto failed = [this, &error] {
        netlist_.abandon();
        log_.writeFileLine(error);
        for (const std::string& line : quoted_) log_.writeFileLine(line);
        std::string ignored;
        log_.close(ignored);
        return false;
    };
    if (memoryNetlist_ == nullptr && IsDirectory(output)) {
        error = output + ": the output file is a directory";
        return failed();
    }
    DesignOptions options = OptionsOf(args);
    if (designGiven_) options.given = &givenDesign_;
    if (!ReadDesign(args.design, options, design_, error, &quoted_)) return failed();
    // The project found from the design is never an output either.
    if (!design_.projectFile.empty() && ((memoryNetlist_ == nullptr && SameFile(output, design_.projectFile)) ||
                                         SameFile(args.logFile, design_.projectFile))) {
        error = design_.projectFile + ": the output or log file is the project file itself";
        return failed();
    }
    designPath_ = args.design;
    partNumberFields_ = args.partNumberFields;
    if (memoryNetlist_ != nullptr) {
        netlist_.createInMemory(output, memoryNetlist_);
    } else if (!netlist_.create(output, error)) {
        return failed();
    }
    return true;
}

bool Session::checkOutputs(const LibraryArguments& args, const std::string& output, std::string& error) const {
    // A netlist kept in memory is no file: only the log can be one.
    const bool toFile = memoryNetlist_ == nullptr;
    // A slip of the user's must never overwrite the design, whether it is
    // named or comes in on standard input.
    const auto isDesign = [&args](const std::string& path) {
        return args.design == "-" ? IsStandardInput(path) : SameFile(path, args.design);
    };
    if (toFile && isDesign(output)) {
        error = output + ": the output file is the design file itself";
        return false;
    }
    if (!args.logFile.empty()) {
        if (isDesign(args.logFile)) {
            error = args.logFile + ": the log file is the design file itself";
            return false;
        }
        // By any name, and as standard output: the log would write over the
        // netlist.
        if (toFile && (SameFile(args.logFile, output) ||
                       ((output == "-" || NamesStandardOutput(output)) && NamesStandardOutput(args.logFile)))) {
            error = args.logFile + ": the log file is the output file itself";
            return false;
        }
    }
    if (toFile && NetlistTakesStandardError(output)) {
        error = output +
                ": standard error goes to the same file or pipe as the netlist, so the session log would be written "
                "into it; send standard error elsewhere";
        return false;
    }
    // Nor the project file the rules come from.
    if (!args.rulesFile.empty() && !IsDirectory(args.rulesFile) &&
        ((toFile && SameFile(output, args.rulesFile)) ||
         (!args.logFile.empty() && SameFile(args.logFile, args.rulesFile)))) {
        error = args.rulesFile + ": the output or log file is the project file itself";
        return false;
    }
    return true;
}

bool Session::finish(std::string& error) {
    // What the run leaves to say, from the design, before the design is let go.
    afterRunNotice_.clear();
    if (design_.fromKicad && !design_.components.empty()) {
        for (int source = 0; source < kArticleSourceCount; ++source) {
            if (articleAsked_[source] && !articleFound_[source]) {
                afterRunNotice_ = NoArticleNotice(designPath_, design_, source, partNumberFields_);
            }
        }
    }
    // The notices the run told on standard error go into the log file too,
    // after its end line, where the log's own lines stay as they are.
    for (const std::string& notice : design_.readerNotices) log_.writeFileLine(notice);
    if (!afterRunNotice_.empty()) log_.writeFileLine(afterRunNotice_);
    // The netlist's writes first: where the two share a disk that is full,
    // the netlist filled it, and it is the file named.
    if (!netlist_.flushChecked(error)) {
        netlist_.abandon();
        log_.writeFileLine(error);
        std::string ignored;
        log_.close(ignored);
        return false;
    }
    // Then the log: a netlist whose log could not be written whole is not
    // put in place.
    if (!log_.flush(error)) {
        netlist_.abandon();
        log_.writeFileLine(error);
        std::string ignored;
        log_.close(ignored);
        return false;
    }
    // Nothing reads the design once the netlist is complete: it is let go
    // while the disk takes the file.
    const bool placed = netlist_.commit(error, [this] {
        component_ = nullptr;
        net_ = nullptr;
        pin_ = nullptr;
        netOrder_ = NetOrder();
        design_ = Design();
    });
    if (!placed) log_.writeFileLine(error);
    std::string logError;
    if (!log_.close(logError) && placed) {
        // The netlist is in place, but its log is not whole.
        error = logError;
        return false;
    }
    return placed;
}

void Session::setPinMap(int32_t type, std::string_view name) {
    if (type >= 0 && type < 8) pinTypeNames_[type] = std::string(name);
}

void Session::setCharSet(std::string_view digits) {
    if (digits.size() >= 2 && digits != digits_) {
        digits_ = std::string(digits);
        madeUpNamesChecked_ = false;
    }
}

void Session::setNumberWidth(int32_t width) {
    width = width < 1 ? 1 : (width > 255 ? 255 : width);
    // The formatter sets the width again before every named net.
    if (width != numberWidth_) {
        numberWidth_ = width;
        madeUpNamesChecked_ = false;
    }
}

bool Session::loadInstance() {
    pin_ = nullptr;
    if (copiesLeft_ > 0) {  // the current record once more
        --copiesLeft_;
        return true;
    }
    if (nextComponent_ < design_.components.size()) {
        const std::vector<EmptyRun>& runs = design_.emptyRuns;
        if (nextRun_ < runs.size() && runs[nextRun_].component == nextComponent_) copiesLeft_ = runs[nextRun_++].copies;
        component_ = &design_.components[nextComponent_++];
        return true;
    }
    component_ = nullptr;
    return false;
}

void Session::rewindInstances() {
    pin_ = nullptr;
    component_ = nullptr;
    nextComponent_ = 0;
    nextRun_ = 0;
    copiesLeft_ = 0;
}

void Session::sortNets() { netOrder_ = SortedNetOrder(design_); }

void Session::makeNetCurrent(int32_t index) {
    pin_ = nullptr;
    const auto at = static_cast<size_t>(index);
    if (index < 0 || at >= design_.nets.size()) {
        net_ = nullptr;
        return;
    }
    net_ = &design_.nets[netIndex(at)];
    // Nets are mostly made current one after the other, each written whole
    // before the next, and in name order, not in the order of the design
    // file. While this one is written, the memory of the net two places on
    // is asked for: the start of its texts in the file, of its pins and of
    // its properties, found from its record, which the call two before
    // asked for.
    if (at + 2 < design_.nets.size()) {
        const Net& next = design_.nets[netIndex(at + 2)];
        const char* const text = design_.view(next.name).data();
        for (int line = 0; line < kPrefetchTextLines; ++line) __builtin_prefetch(text + 64 * line);
        if (next.pinCount != 0) {
            const char* const pins = reinterpret_cast<const char*>(&design_.pins[next.firstPin]);
            for (int line = 0; line < kPrefetchPinLines; ++line) __builtin_prefetch(pins + 64 * line);
        }
        if (next.propertyCount != 0) __builtin_prefetch(&design_.properties[next.firstProperty]);
        if (at + 4 < design_.nets.size()) __builtin_prefetch(&design_.nets[netIndex(at + 4)]);
    }
}

bool Session::firstNetPin() {
    nextPin_ = 0;
    return nextNetPin();
}

bool Session::nextNetPin() {
    if (net_ != nullptr && nextPin_ < net_->pinCount) {
        pin_ = &design_.pins[net_->firstPin + nextPin_++];
        return true;
    }
    pin_ = nullptr;
    return false;
}

void Session::render(uint64_t n, std::string& out) const {
    const size_t base = digits_.size();
    out.clear();
    do {
        out.push_back(digits_[n % base]);
        n /= base;
    } while (n != 0);
    while (out.size() < static_cast<size_t>(numberWidth_)) out.push_back(digits_[0]);
    std::reverse(out.begin(), out.end());
}

bool Session::renderedValue(std::string_view text, uint64_t& n) const {
    if (text.size() < static_cast<size_t>(numberWidth_)) return false;
    const uint64_t base = digits_.size();
    n = 0;
    for (const char c : text) {
        const size_t digit = digits_.find(c);
        if (digit == std::string::npos || n > (UINT64_MAX - digit) / base) return false;
        n = n * base + digit;
    }
    std::string again;
    render(n, again);
    return again == text;
}

namespace {

// How the formatter names a net of this kind: the format's one rule, asked
// as the writer asks it, with the kind's first byte.
NetNaming NamingOf(std::string_view kind) {
    return kind.empty() ? NetNaming::Unwritten : NetNamingOf(static_cast<unsigned char>(kind[0]));
}
bool WrittenByName(std::string_view kind) { return NamingOf(kind) == NetNaming::ByName; }
bool WrittenByNumber(std::string_view kind) { return NamingOf(kind) == NetNaming::ByNumber; }

}  // namespace

// A net written by its number is written NumberedNetMark and that number. Where that
// is the name of a net written by its name, or the number of an earlier net
// written by number (a JSON design may give one number twice), the net
// steps aside: it takes the first number above every net's number whose
// name no net has. The named net keeps its name; so the layout tool never
// sees two nets as one. Most designs need nothing: no named net reads as X
// and a number, and numbers are not given twice.
void Session::giveMadeUpNamesAway() {
    madeUpNamesChecked_ = true;
    steppedAside_.clear();
    std::vector<uint64_t> named;  // the numbers that named nets' names stand for
    uint64_t highest = 0;
    size_t byNumber = 0;
    for (const Net& net : design_.nets) {
        const std::string_view kind = text(net.kind);
        const std::string_view name = text(net.name);
        uint64_t n = 0;
        if (WrittenByName(kind) && name.size() > NumberedNetMark.size() && name.starts_with(NumberedNetMark) &&
            renderedValue(name.substr(NumberedNetMark.size()), n)) {
            named.push_back(n);
        }
        if (WrittenByNumber(kind)) ++byNumber;
        highest = std::max<uint64_t>(highest, static_cast<uint32_t>(net.number));
    }
    if (byNumber == 0) return;
    std::sort(named.begin(), named.end());
    const auto isNamed = [&](uint64_t n) { return std::binary_search(named.begin(), named.end(), n); };

    // The numbers taken so far by nets written by number: a bit each while
    // the numbers are few enough for it, else a sorted list.
    const bool dense = highest / 64 <= design_.nets.size();
    std::vector<uint64_t> bits(dense ? highest / 64 + 1 : 0);
    std::vector<uint64_t> sorted;
    if (!dense) {
        for (const Net& net : design_.nets) {
            if (WrittenByNumber(text(net.kind))) sorted.push_back(static_cast<uint32_t>(net.number));
        }
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() && named.empty()) return;
    }
    std::unordered_set<uint64_t> repeated;  // !dense: the numbers given twice, once met
    uint64_t next = highest + 1;
    for (size_t i = 0; i < design_.nets.size(); ++i) {
        const Net& net = design_.nets[i];
        if (!WrittenByNumber(text(net.kind))) continue;
        const uint64_t n = static_cast<uint32_t>(net.number);
        bool taken = isNamed(n);
        if (dense) {
            taken = taken || (bits[n / 64] >> (n % 64) & 1) != 0;
            bits[n / 64] |= uint64_t{1} << (n % 64);
        } else if (const auto [from, to] = std::equal_range(sorted.begin(), sorted.end(), n); to - from > 1) {
            taken = !repeated.insert(n).second || taken;
        }
        if (!taken) continue;
        while (isNamed(next)) ++next;
        steppedAside_.emplace_back(static_cast<uint32_t>(i), next++);
    }
}

std::string_view Session::renderedNetNumber() {
    if (!madeUpNamesChecked_) giveMadeUpNamesAway();
    uint64_t n = static_cast<uint32_t>(net_->number);
    if (!steppedAside_.empty()) {
        const auto index = static_cast<uint32_t>(net_ - design_.nets.data());
        const auto at = std::lower_bound(steppedAside_.begin(), steppedAside_.end(), std::make_pair(index, uint64_t{0}));
        if (at != steppedAside_.end() && at->first == index) n = at->second;
    }
    render(n, numberText_);
    return numberText_;
}

std::string_view Session::symbol(int32_t symbol) {
    switch (symbol) {
        case SymbolNetName: return net_ ? text(net_->name) : std::string_view();
        case SymbolNetKind: return net_ ? text(net_->kind) : std::string_view();
        case SymbolNetNumber: return net_ ? renderedNetNumber() : std::string_view();
        case SymbolReference:
            if (pin_) return text(pin_->reference);
            return component_ ? text(component_->reference) : std::string_view();
        case SymbolPinNumber: return pin_ ? text(pin_->number) : std::string_view();
        case SymbolPinName: return pin_ ? text(pin_->name) : std::string_view();
        case SymbolPinType: return pin_ ? std::string_view(pinTypeNames_[pin_->type]) : std::string_view();
        case SymbolDevice: return component_ ? text(component_->device) : std::string_view();
        case SymbolType: return component_ ? text(component_->type) : std::string_view();
        default:
            if (symbol >= SymbolTitleDocument && symbol <= SymbolTitleAddress4) {
                return text(design_.titleblock[symbol - SymbolTitleDocument]);
            }
            return {};
    }
}

void Session::write(int32_t stream, std::string_view text) {
    if (stream == 1) {
        netlist_.write(text);
    } else if (stream == 0) {
        log_.write(text);
    }
}

void Session::endLine(int32_t stream) {
    if (stream == 1) {
        netlist_.write("\r\n");
    } else if (stream == 0) {
        log_.endLine();
    }
}

}  // namespace zorvik
