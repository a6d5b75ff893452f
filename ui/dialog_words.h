// The titles and texts of the dialog's windows, the same in the Qt dialog
// and the Windows one.
#pragma once

#include <string>

#include "run/formatter/version.h"

inline constexpr const char* Form1Title = "Netlist Generation for Tarvex Format";
inline constexpr const char* FileNameToolTip = "Click to get filename";
inline constexpr const char* SaveBoxTitle = "Output Netlist";
inline constexpr const char* WarningTitle = "Warning";
inline constexpr const char* SessionLogTitle = "Session Log";
inline constexpr const char* SessionLogClose = "Close";
inline constexpr const char* LogFileLead = "Also written to ";

// The application's title and version, as the About box shows them; the
// title is also the status box's caption.
inline constexpr const char* AppTitle = "Tarvex";
inline constexpr int AppMajor = nVersionMajor;
inline constexpr int AppMinor = nVersionMinor;
inline constexpr int AppRevision = nVersionRevision;

inline std::string AboutTitle() { return std::string("About ") + AppTitle; }

inline std::string AboutVersion() {
    return "Version " + std::to_string(AppMajor) + "." + std::to_string(AppMinor) + "." + std::to_string(AppRevision);
}
