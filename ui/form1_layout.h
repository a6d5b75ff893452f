// Where Form1's controls stand and what they say: the dialog builds itself
// from this table, and its test holds the window to it. The Qt dialog and
// the Windows one (ui/windows/) are both made from it.
#pragma once

#include <cstring>

struct ControlPlace {
    const char* name;     // the control's form name
    const char* caption;  // its caption, "" for none
    int left, top, width, height;  // in twips, in the window's coordinates
};

// In the order they stand, top to bottom; the option buttons stand in
// Frame1.
inline constexpr ControlPlace Form1Layout[] = {
    {"Label1", "&Output Filename:", 360, 240, 2415, 255},
    {"Iwl", "", 240, 600, 6615, 375},
    {"BrowseButton", "&Browse...", 7080, 600, 975, 375},
    {"Check1", "&Sort Nets by Net Name", 240, 1200, 1935, 255},
    {"Check4", "Enable &Article Property for output", 3720, 1320, 2895, 255},
    {"Check2", "Enable  &Part Properties for output", 240, 1560, 2895, 255},
    {"MakeNetlist", "OK", 7080, 1560, 975, 375},
    {"Frame1", "Article options", 3720, 1680, 2655, 1575},
    {"Check3", "Enable &Net Properties for output", 240, 1920, 2775, 255},
    {"Option1", "Use article property", 3840, 2040, 1935, 255},
    {"CancelButton", "&Cancel", 7080, 2160, 975, 375},
    {"Check6", "Enable &Highspeed package", 240, 2280, 2415, 255},
    {"Option2", "Use Part Number property", 3840, 2400, 2415, 255},
    {"Check5", "Create &header with titleblock information", 240, 2640, 3135, 255},
    {"Option3", "Use Varenummer property", 3840, 2760, 2295, 255},
    {"Command1", "C&lear All", 240, 3120, 1575, 375},
    {"Command2", "Se&t All", 2040, 3120, 1575, 375},
    {"Command3", "About", 7080, 3120, 975, 375},
};

// The row of the control called `name`; every control has one.
inline const ControlPlace& Form1Place(const char* name) {
    for (const ControlPlace& row : Form1Layout) {
        if (std::strcmp(row.name, name) == 0) return row;
    }
    return Form1Layout[0];
}

// The client area's size, in twips.
inline constexpr int Form1Width = 9075;
inline constexpr int Form1Height = 3780;

// The order Tab moves the focus in, from the control that has it first (OK).
// A shared access key moves the focus to the next of its owners in this
// order.
inline constexpr const char* Form1TabOrder[] = {
    "MakeNetlist", "Iwl",     "BrowseButton", "CancelButton", "Check1",  "Check2",   "Check3",   "Check4",
    "Command1",    "Check5",  "Check6",       "Option2",      "Option3", "Option1",  "Command2", "Command3",
};
