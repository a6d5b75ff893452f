// Dialog templates made in memory from the layout tables (ui/form1_layout.h,
// ui/box_layouts.h): one item per row, in the order added, which is the
// order Tab follows. The template's dialog units only approximate the
// places; once the dialog exists, PlaceControls puts every control at its
// row's place in pixels, as the Qt dialog does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/form1_layout.h"

// The predefined window classes of dialog items.
enum class ItemClass : WORD { Button = 0x0080, Edit = 0x0081, Static = 0x0082 };

class DialogTemplate {
public:
    DialogTemplate(const std::wstring& title, DWORD style, DWORD exStyle, int widthTwips, int heightTwips);

    // An item at `place`, with `caption` (the row's own when empty).
    void Add(const ControlPlace& place, ItemClass kind, DWORD style, int id, const std::wstring& caption = {});

    // The finished template, valid while this object lives.
    const DLGTEMPLATE* Get();

    struct Item {
        ControlPlace place;
        int id;
    };
    const std::vector<Item>& Items() const { return items_; }
    int WidthTwips() const { return width_; }
    int HeightTwips() const { return height_; }

private:
    void Word(WORD w) { words_.push_back(w); }
    void Text(const std::wstring& text);
    void AlignToDword();

    std::vector<WORD> words_;
    std::vector<Item> items_;
    int width_, height_;
};

// Pixels from twips on this screen (96 dots per inch: 15 twips a pixel).
int ScreenPx(int twips);

// Moves every item of `layout` to its place, gives the dialog a client area
// of the layout's size and its controls the font FitCaptions chooses.
void PlaceControls(HWND dialog, const DialogTemplate& layout);

// Gives the dialog's controls the shell's dialog font at the largest size
// from `points` down at which every caption can be read in full at its
// place, whatever fonts the machine has.
void FitCaptions(HWND dialog, int points);
