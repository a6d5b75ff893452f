// Window geometry is given in twips, 1/1440 inch: 15 twips to a pixel at 96
// dots per inch. No toolkit's types here: both dialogs place by these.
#pragma once

constexpr int TwipsPerPixel = 15;

constexpr int Px(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }
