#pragma once
// Positions and sizes of the windows are given in layout units: 4 units = 1 device-independent
// pixel, horizontally and vertically. Every place that applies such a value converts here.

namespace ui {

constexpr int units_to_px(long u) {
    return static_cast<int>(u / 4);
}

constexpr long px_to_units(int px) {
    return static_cast<long>(px) * 4;
}

}  // namespace ui
