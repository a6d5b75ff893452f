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
    // A slip of the user's must never overwrite the design.
    if (SameFile(output, args.design)) {
        error = output + ": the output file is the design file itself";
        return false;
    }
    if (!args.logFile.empty()) {
        if (SameFile(args.logFile, args.design)) {
            error = args.logFile + ": the log file is the design file itself";
            return false;
        }
        if (SameFile(args.logFile, output)) {
            error = args.logFile + ": the log file is the output file itself";
            return false;
        }
    }
    if (IsDirectory(output)) {
        error = output + ": the output file is a directory";
        return false;
    }
    if (!ReadDesign(args.design, design_, error, args.kicadNetNames)) return false;
    if (!netlist_.create(output, error)) return false;
    if (!log_.openLogFile(args.logFile, error)) {
        netlist_.abandon();
        return false;
    }
    return true;
}

bool Session::finish(std::string& error) {
    log_.close();
    // Nothing reads the design once the netlist is complete: it is let go
    // while the disk takes the file.
    return netlist_.commit(error, [this] {
        component_ = nullptr;
        net_ = nullptr;
        pin_ = nullptr;
        netOrder_ = NetOrder();
        design_ = Design();
    });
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
        case 0: return net_ ? text(net_->name) : std::string_view();
        case 2: return net_ ? text(net_->kind) : std::string_view();
        case 10: return net_ ? renderedNetNumber() : std::string_view();
        case 3:
            if (pin_) return text(pin_->reference);
            return component_ ? text(component_->reference) : std::string_view();
        case 4: return pin_ ? text(pin_->number) : std::string_view();
        case 5: return pin_ ? text(pin_->name) : std::string_view();
        case 6: return pin_ ? std::string_view(pinTypeNames_[pin_->type]) : std::string_view();
        case 7: return component_ ? text(component_->device) : std::string_view();
        case 8: return component_ ? text(component_->type) : std::string_view();
        default:
            if (symbol >= 25 && symbol <= 33) return text(design_.titleblock[symbol - 25]);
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
