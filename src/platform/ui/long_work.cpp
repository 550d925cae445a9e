#include "platform/ui/long_work.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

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
            // A close event comes accepted: only ignored does it keep the window open.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
    }
}

namespace {

// Notes the windows whose closing was asked while input is held: they are asked again once the
// work has ended, instead of being dropped (the user's way out of a long script).
class close_keeper : public QObject {
  public:
    close_keeper() { qApp->installEventFilter(this); }  // before the input_hold's filter
    ~close_keeper() override {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& window : asked_) {
            if (window) {
                QMetaObject::invokeMethod(
                    window.data(), [w = window.data()] { w->close(); }, Qt::QueuedConnection);
            }
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !asked_.contains(widget)) {
                asked_.append(widget);
            }
        }
        return false;
    }

  private:
    QList<QPointer<QWidget>> asked_;
};

}  // namespace

void run_off_thread(const std::function<void()>& work, const std::function<void()>& on_escape,
                    QLabel* status) {
    std::atomic<bool> ended{false};
    // The worker wakes this thread's event dispatcher (allowed from any thread) and hands
    // nothing over.
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    input_hold hold(on_escape);
    const close_keeper closes;
    // Said only when the wait is long enough to be seen: most statements end at once.
    QTimer slow;
    const QString status_before = status != nullptr ? status->text() : QString();
    if (status != nullptr) {
        slow.setSingleShot(true);
        const QString waiting = on_escape
                                    ? QStringLiteral("データベースの応答を待っています (ESC:中止)")
                                    : QStringLiteral("データベースの応答を待っています");
        QObject::connect(&slow, &QTimer::timeout, [status, waiting] { status->setText(waiting); });
        slow.start(300);
    }
    std::thread worker([&] {
        work();
        ended = true;
        if (dispatcher != nullptr) {
            dispatcher->wakeUp();
        }
    });
    while (!ended.load()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    if (status != nullptr) {
        status->setText(status_before);
    }
}

}  // namespace ui
