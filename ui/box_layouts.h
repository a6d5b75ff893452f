// Where the About box's and the warning box's parts stand and what they
// say, in twips (ui/twip_units.h); both dialogs build the boxes from these.
#pragma once

#include "ui/form1_layout.h"

// The About box: its client area opens at a fixed place on the screen. The
// title and version rows' captions are made at run time (AboutTitle,
// AboutVersion in dialog_words.h); the etched line runs above the
// disclaimer.
inline constexpr int AboutLeft = 2340, AboutTop = 1935, AboutWidth = 6060, AboutHeight = 3480;
inline constexpr int AboutLineLeft = 90, AboutLineTop = 2325, AboutLineRight = 5654;
inline constexpr ControlPlace AboutLayout[] = {
    {"lblTitle", "", 1050, 120, 1485, 240},
    {"lblVersion", "", 1050, 480, 1965, 225},
    {"lblDescription", "Netlist formatter for Halvex Capture designs", 960, 840, 3525, 450},
    {"Label1", "Made by the tarvexnet developers", 960, 1440, 2835, 210},
    {"Label2", "https://tarvexnet.example", 960, 1680, 2895, 255},
    {"lblDisclaimer", "For Halvex products of version 9.10", 240, 2505, 3870, 225},
    {"cmdOK", "OK", 4245, 2505, 1260, 345},
};

// The warning box: its message in bold, and OK.
inline constexpr int WarningWidth = 3780, WarningHeight = 1605;
inline constexpr ControlPlace WarningLayout[] = {
    {"Label1", "Please specify a file name", 240, 240, 3255, 375},
    {"Command1", "OK", 1440, 960, 975, 375},
};
