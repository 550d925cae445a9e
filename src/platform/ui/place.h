#pragma once
// Puts a control where the window's layout says, in layout units (see layout_units.h).

#include <QWidget>

#include "platform/units/layout_units.h"

namespace ui {

inline void place(QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(units_to_px(x), units_to_px(y), units_to_px(width), units_to_px(height));
}

}  // namespace ui
