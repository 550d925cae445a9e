/*
 * Turns a number of characters into layout units by measuring the cell font, and uses that to fill
 * in missing column widths before the grid is laid out.
 */
#include <QFont>
#include <QFontMetrics>
#include <algorithm>

#include "grid/view/grid_widths.h"
#include "platform/units/layout_units.h"

int column_width_units(const grid_font& font, int chars) {
    QFont qfont(font.face.isEmpty() ? QFont().family() : font.face);
    qfont.setPointSize(std::max(1, font.points));
    const QFontMetrics metrics(qfont);
    // The digit 0 stands for each character and 8 pixels are added once: 10 characters at 7 pixels
    // give 78.
    const int pixels = metrics.horizontalAdvance(QLatin1Char('0')) * std::max(1, chars) + 8;
    return int(ui::px_to_units(pixels));
}

void set_default_widths(grid_description& d) {
    for (int i = 0; i < d.columns.size(); ++i) {
        grid_column& c = d.columns[i];
        if (c.width > 0) {
            continue;
        }
        const int heading = i < d.headings.size() ? int(d.headings[i].text.size()) : 0;
        c.width = column_width_units(d.column_style.font, std::max(display_chars(c), heading));
        if (i < d.headings.size()) {
            d.headings[i].width = c.width;
        }
    }
    d.lay_out();
}
