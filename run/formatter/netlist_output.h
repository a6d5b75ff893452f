// What every section writer shares for writing: the two output streams, the
// index of the net being written, quoting, measuring, and gathering a line's
// pieces for one library call. Nothing here knows the section writers or the
// run that calls them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "run/format/log_lines.h"
#include "run/format/netlist_words.h"
#include "run/formatter/run_status.h"
#include "run/text/text_copy.h"
#include "run/library/zorvik.h"

// The library's two output streams.
constexpr int32_t SessionLogStream = 0;
constexpr int32_t NetlistStream = 1;

// Shared by the section writers.
extern int32_t nCurrentNetIndex;  // the index of the net being written
// A text between single quotes. The sections gather theirs with the rest of
// a line, in NetlistPieces::AddQuoted, which gives the same bytes.
inline void WriteQuoted(const char* text) {
    WriteString(NetlistStream, TextQuote.data());
    WriteString(NetlistStream, text);
    WriteString(NetlistStream, TextQuote.data());
}

// Writes one error or warning line to the session log (ComposeLogLine's
// pieces: zero-ended texts, such as buffers and literals, or callables that
// write their own piece), ends it and raises the run status to match.
template <typename... Pieces>
void WriteLogLine(LogLineKind kind, const Pieces&... pieces) {
    ComposeLogLine(kind, [](std::string_view text) { WriteString(SessionLogStream, text.data()); }, pieces...);
    WriteCrLf(SessionLogStream);
    RaiseStatus(kind == LogLineKind::Error ? RunStatus::Errors : RunStatus::Warnings);
}

// The length of a text the formatter holds: the count CLen answers, made in
// place rather than by a call into the library, since every component and
// net record measures several.
inline int32_t TextLength(const char* text) { return static_cast<int32_t>(LengthUntilZero(text)); }

// Pieces of the netlist gathered here and handed to the library in one
// WriteString. A pin entry or a component record is a dozen short pieces,
// millions of them on a large board, and a library call for each costs more
// than copying them once more. Nothing else may write to the netlist while
// pieces wait: Write them first.
class NetlistPieces {
public:
    NetlistPieces() = default;
    NetlistPieces(const NetlistPieces&) = delete;
    NetlistPieces& operator=(const NetlistPieces&) = delete;
    ~NetlistPieces() { Write(); }

    NetlistPieces& Add(const char* text) {
        for (;;) {
            const size_t n = CopyUntilZero(text, pEnd_, static_cast<size_t>(sText_ + nCapacity - pEnd_));
            pEnd_ += n;
            text += n;
            if (*text == '\0') return *this;
            Write();  // longer than any record: pass on what is held
        }
    }
    // A text of known length with no zero in it: the writers' own pieces,
    // written as "..."sv, which are copied without looking for their end.
    NetlistPieces& Add(std::string_view text) {
        if (text.size() <= static_cast<size_t>(sText_ + nCapacity - pEnd_)) {
            std::memcpy(pEnd_, text.data(), text.size());
            pEnd_ += text.size();
            return *this;
        }
        for (const char c : text) {
            if (pEnd_ == sText_ + nCapacity) Write();
            *pEnd_++ = c;
        }
        return *this;
    }
    // A text between single quotes, as WriteQuoted writes it.
    NetlistPieces& AddQuoted(const char* text) { return Add(TextQuote).Add(text).Add(TextQuote); }
    // A library buffer at the end of the pieces, for a call such as
    // CopySymbol to fill in place; Keep then takes the text it holds as the
    // next piece, without copying it. Until the next piece is added, the
    // buffer still holds that text with its zero.
    char* Slot() {
        if (pEnd_ + ZorvikBufferSize > sText_ + nCapacity) Write();
        return pEnd_;
    }
    void Keep() { pEnd_ += LengthUntilZero(pEnd_); }
    void Write() {
        if (pEnd_ == sText_) return;
        *pEnd_ = '\0';
        WriteString(NetlistStream, sText_);
        pEnd_ = sText_;
    }

private:
    static constexpr int nCapacity = 8 * ZorvikBufferSize;
    char sText_[nCapacity + 1];
    char* pEnd_ = sText_;
};

// The running count of columns of a record's line, which ends with a
// continuation mark before it passes nWrapAbove: the one wrap rule of the
// attribute group, the option string and the block records.
class WrappedLine {
public:
    explicit WrappedLine(int32_t nCount) : nCount_(nCount) {}

    // Makes room for an item that takes `nTaken` columns and needs `nNeeded`
    // (its own and what must follow it on the line). Where the count would
    // pass the width, the line ends with `sMark` and the next one starts at
    // `nIndent` columns, without the item, which the caller then writes
    // there: answers true. Otherwise the item's columns are counted.
    bool MakeRoom(NetlistPieces& line, int32_t nNeeded, int32_t nTaken, std::string_view sMark = ContinuationMark,
                  int32_t nIndent = 0) {
        if (nCount_ + nNeeded > nWrapAbove) {
            line.Add(sMark).Write();
            WriteCrLf(NetlistStream);
            nCount_ = nIndent;
            return true;
        }
        nCount_ += nTaken;
        return false;
    }
    bool MakeRoom(NetlistPieces& line, int32_t nWidth) { return MakeRoom(line, nWidth, nWidth); }
    void Restart(int32_t nCount) { nCount_ = nCount; }

private:
    int32_t nCount_;
};
