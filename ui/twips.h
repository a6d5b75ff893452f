// Window geometry is given in twips, 1/1440 inch: 15 twips to a pixel at 96
// dots per inch.
#pragma once

#include <QRect>
#include <QSize>

constexpr int TwipsPerPixel = 15;

constexpr int Px(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }

inline QRect TwipRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

inline QSize TwipSize(int width, int height) { return QSize(Px(width), Px(height)); }
