// Twips (ui/twip_units.h) as Qt's rectangles and sizes.
#pragma once

#include <QRect>
#include <QSize>

#include "ui/form1_layout.h"
#include "ui/twip_units.h"

// Each value is rounded to whole pixels on its own: a left edge of 100 twips gives (100 + 7) / 15
// = 7 pixels.
inline QRect TwipRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

inline QRect TwipRect(const ControlPlace& row) { return TwipRect(row.left, row.top, row.width, row.height); }

inline QSize TwipSize(int width, int height) { return QSize(Px(width), Px(height)); }
