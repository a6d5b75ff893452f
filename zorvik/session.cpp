#include "session.h"

#include <algorithm>

#include "command_line.h"
#include "design_reader.h"
#include "net_order.h"

namespace zorvik {

bool Session::start(std::string_view commandLine, std::string_view outputFile, std::string& error) {
    LibraryArguments args;
    if (!ParseLibraryArguments(commandLine, args, error)) return false;
    const std::string output(outputFile);
    if (output.empty()) {
        error = "no output file given";
        return false;
    }
    // A slip of the user's must never overwrite the design, whether it is
    // named or comes in on standard input.
    const auto isDesign = [&args](const std::string& path) {
        return args.design == "-" ? IsStandardInput(path) : SameFile(path, args.design);
    };
    if (isDesign(output)) {
        error = output + ": the output file is the design file itself";
        return false;
    }
    if (!args.logFile.empty()) {
        if (isDesign(args.logFile)) {
            error = args.logFile + ": the log file is the design file itself";
            return false;
        }
        if (SameFile(args.logFile, output)) {
            error = args.logFile + ": the log file is the output file itself";
            return false;
        }
    }
    // Nor the project file the rules come from.
    if (!args.rulesFile.empty() && !IsDirectory(args.rulesFile) &&
        (SameFile(output, args.rulesFile) || (!args.logFile.empty() && SameFile(args.logFile, args.rulesFile)))) {
        error = args.rulesFile + ": the output or log file is the project file itself";
        return false;
    }
    // From here on a failure is told in the log file too: it replaces the
    // log of an earlier run, which must not read as this one's.
    if (!log_.openLogFile(args.logFile, error)) return false;
    const auto failed = [this, &error] {
        netlist_.abandon();
        log_.writeFileLine(error);
        std::string ignored;
        log_.close(ignored);
        return false;
    };
    if (IsDirectory(output)) {
        error = output + ": the output file is a directory";
        return failed();
    }
    if (!ReadDesign(args.design, {args.rulesFile, args.rulesDefault}, design_, error, args.kicadNetNames)) {
        return failed();
    }
    if (!netlist_.create(output, error)) return failed();
    return true;
}

bool Session::finish(std::string& error) {
    // The log first: a netlist whose log could not be written whole is
    // not put in place.
    if (!log_.flush(error)) {
        netlist_.abandon();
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
    if (digits.size() >= 2) digits_ = std::string(digits);
}

bool Session::loadInstance() {
    pin_ = nullptr;
    if (nextComponent_ < design_.components.size()) {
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

std::string_view Session::renderedNetNumber() {
    const size_t base = digits_.size();
    auto n = static_cast<uint64_t>(net_->number);
    numberText_.clear();
    do {
        numberText_.push_back(digits_[n % base]);
        n /= base;
    } while (n != 0);
    while (numberText_.size() < static_cast<size_t>(numberWidth_)) numberText_.push_back(digits_[0]);
    std::reverse(numberText_.begin(), numberText_.end());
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
