#include "platform/ui/long_work.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

hourglass::hourglass() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

hourglass::~hourglass() {
    QApplication::restoreOverrideCursor();
}

void process_pending_events_but_input() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

input_hold::input_hold(std::function<void()> on_escape) : on_escape_(std::move(on_escape)) {
    qApp->installEventFilter(this);
}

input_hold::~input_hold() {
    qApp->removeEventFilter(this);
}

bool input_hold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && on_escape_) {
                on_escape_();
            }
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow();
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace ui
