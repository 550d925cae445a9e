#pragma once
// Tabs of one width: that of the widest tab text in bold (the selected tab's font), so that
// selecting a tab never moves the others.

#include <QFontMetrics>
#include <QTabBar>
#include <algorithm>

namespace ui {

inline int uniform_tab_width(const QTabBar& bar) {
    QFont bold = bar.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (int i = 0; i < bar.count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(bar.tabText(i)));
    }
    return widest + 24;
}

}  // namespace ui
