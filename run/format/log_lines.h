// The session log's error and warning lines, put together in one place: the
// words that open each kind, the request that ends an error, and the indent
// of a line that goes on with an error. The section writers write their
// lines to the log stream as they go (WriteLogLine, run/formatter/netlist_output.h);
// the library keeps its lines as texts (LogLineText) for the run to write.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

enum class LogLineKind { Warning, Error };

inline constexpr std::string_view WarningOpening = "WARNING: ";
inline constexpr std::string_view ErrorOpening = "Error: ";
inline constexpr std::string_view CorrectionRequest = " Please correct this";
// A line that goes on with the error above it starts under its first word.
inline constexpr std::string_view ErrorGoesOn = "       ";
static_assert(ErrorGoesOn.size() == ErrorOpening.size());

// Hands `put` a piece of a line: a text as it is, or a callable that puts
// its piece itself (a text the library holds, written from where it is).
template <typename Put, typename Piece>
void PutLogPiece(Put& put, const Piece& piece) {
    if constexpr (std::invocable<const Piece&>) {
        piece();
    } else {
        put(std::string_view(piece));
    }
}

// Puts together one line of the kind through `put`, piece after piece: the
// kind's opening, `pieces`, and for an error the request to correct it.
// An error's own words end with their full stop where they have one. The
// line's end is the caller's.
template <typename Put, typename... Pieces>
void ComposeLogLine(LogLineKind kind, Put&& put, const Pieces&... pieces) {
    put(kind == LogLineKind::Error ? ErrorOpening : WarningOpening);
    (PutLogPiece(put, pieces), ...);
    if (kind == LogLineKind::Error) put(CorrectionRequest);
}

// The line as a text, without its end.
template <typename... Pieces>
std::string LogLineText(LogLineKind kind, const Pieces&... pieces) {
    std::string line;
    ComposeLogLine(kind, [&line](std::string_view text) { line.append(text); }, pieces...);
    return line;
}
