#pragma once
// Column widths measured in the grid's fonts: the view's part of a description.

#include "grid/core/grid_description.h"

// Width in layout units of a column showing `chars` characters in `font`.
int column_width_units(const grid_font& font, int chars);

// Gives every column still 0 wide (and its heading) the width of its display size or its
// heading text, whichever is longer, in the description's cell font; lays the columns out.
void set_default_widths(grid_description& description);
