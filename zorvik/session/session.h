// One run of the library, from InitNetDLL to NetDLLCleanup: the design, what
// is current in it, the set-up made by the formatter, and the two streams.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "zorvik/design/design.h"
#include "net_order.h"
#include "zorvik/output/output_files.h"
#include "part_numbers.h"

namespace zorvik {

class Session {
public:
    // Reads the command line and the design and opens the outputs. On failure
    // nothing has been written and `error` says why, in one line.
    bool start(std::string_view commandLine, std::string_view outputFile, std::string& error);
    // After a failed start: what another program printed that the failure
    // quotes (kicad-cli's output), a line each; they follow it in the log.
    const std::vector<std::string>& quotedOutput() const { return quoted_; }
    // Before start: the netlist goes into `netlist` and what the log shows
    // on standard error into `standardError`, and no file is made.
    // The output file's name is then not looked at.
    void keepInMemory(std::string* netlist, std::string* standardError) {
        memoryNetlist_ = netlist;
        memoryLog_ = standardError;
    }
    // Before start: the design is read from these bytes, not from the file
    // the command line names (which still names it in messages).
    void readDesignFrom(SourceBytes bytes) {
        givenDesign_ = std::move(bytes);
        designGiven_ = true;
    }
    // Completes the netlist and moves it into place; a log that could not
    // be written whole fails it too. The reason a netlist could not be put
    // in place is written to the log file.
    bool finish(std::string& error);
    // What the design readers changed, for the user, a line each.
    const std::vector<std::string>& readerNotices() const { return design_.readerNotices; }
    // What the design holds that cannot be right: session log lines.
    const std::vector<std::string>& faults() const { return design_.faults; }
    // What a finished run leaves to say: why no article was written, when
    // none of a KiCad netlist's components had the property the formatter
    // asked for it (see NoArticleNotice); empty when nothing.
    const std::string& afterRunNotice() const { return afterRunNotice_; }
    // A part property lookup the formatter made for the current component,
    // and what it found.
    void notePartLookup(const char* name, const Property* found) {
        const int source = ArticleSourceIndex(name);
        if (source < 0) return;
        articleAsked_[source] = true;
        if (found != nullptr && found->value.length() > 0) articleFound_[source] = true;
    }

    void setPinMap(int32_t type, std::string_view name);
    void setCharSet(std::string_view digits);
    // Below 1 counts as 1; past a buffer's 255 characters no width can show,
    // so a larger one is taken as 255 rather than filled out in memory.
    void setNumberWidth(int32_t width);

    bool loadInstance();
    void rewindInstances();

    int32_t netCount() const { return static_cast<int32_t>(design_.nets.size()); }
    void sortNets();
    void makeNetCurrent(int32_t index);
    bool firstNetPin();
    bool nextNetPin();

    // The text of a symbol for what is current; empty when it has none.
    std::string_view symbol(int32_t symbol);
    // Most lookups find nothing; the initials of what is current answer
    // most of them at once.
    bool componentMayHave(const char* name) const {
        return component_ && (component_->propertyInitials & InitialBit(name)) != 0;
    }
    bool netMayHave(const char* name) const { return net_ && (net_->propertyInitials & InitialBit(name)) != 0; }
    // `name` is a zero-ended text.
    const Property* partProperty(const char* name) const {
        return component_ ? design_.findProperty(component_->firstProperty, component_->propertyCount, name)
                          : nullptr;
    }
    const Property* netProperty(const char* name) const {
        return net_ ? design_.findProperty(net_->firstProperty, net_->propertyCount, name) : nullptr;
    }
    std::string_view text(Text t) const { return design_.view(t); }

    void write(int32_t stream, std::string_view text);
    // The same for a zero-ended text.
    void writeText(int32_t stream, const char* text) {
        if (stream == 1) {
            netlist_.writeText(text);
        } else {
            write(stream, text);
        }
    }
    void endLine(int32_t stream);

private:
    // What start refuses before anything is opened: an output or log that
    // is the design, the project or each other.
    bool checkOutputs(const LibraryArguments& args, const std::string& output, std::string& error) const;
    std::vector<std::string> quoted_;
    std::string_view renderedNetNumber();
    // The number of `n` in the character set and width set up, into `out`.
    void render(uint64_t n, std::string& out) const;
    // The number "X" and `text` would stand for, written as render writes
    // it; false when no number is written so.
    bool renderedValue(std::string_view text, uint64_t& n) const;
    // Finds the nets written by their number whose name would be that of
    // another net, and gives each a number of its own.
    void giveMadeUpNamesAway();

    Design design_;
    NetOrder netOrder_;  // empty: file order
    size_t netIndex(size_t at) const { return netOrder_.empty() ? at : netOrder_[at]; }
    // How much of a net to come makeNetCurrent asks for: the first lines of
    // its texts in the design file, and of its pins.
    static constexpr int kPrefetchTextLines = 6;
    static constexpr int kPrefetchPinLines = 3;
    size_t nextComponent_ = 0;
    size_t nextRun_ = 0;       // the next of design_.emptyRuns
    uint32_t copiesLeft_ = 0;  // copies of the current record still to come
    const Component* component_ = nullptr;
    const Net* net_ = nullptr;
    const Pin* pin_ = nullptr;
    uint32_t nextPin_ = 0;
    std::string pinTypeNames_[8];
    std::string digits_ = "0123456789";
    int32_t numberWidth_ = 1;
    std::string numberText_;
    // For the set-up above: whether giveMadeUpNamesAway has run, and the
    // nets it gave another number (net index, number), by index.
    bool madeUpNamesChecked_ = false;
    std::vector<std::pair<uint32_t, uint64_t>> steppedAside_;
    NetlistFile netlist_;
    std::string* memoryNetlist_ = nullptr;  // see keepInMemory
    std::string* memoryLog_ = nullptr;
    SourceBytes givenDesign_;  // see readDesignFrom
    bool designGiven_ = false;
    SessionLog log_;
    std::string designPath_;
    std::vector<std::string> partNumberFields_;
    bool articleAsked_[kArticleSourceCount] = {};
    bool articleFound_[kArticleSourceCount] = {};
    std::string afterRunNotice_;
};

}  // namespace zorvik
