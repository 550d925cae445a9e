#pragma once
// Work that runs long on the user-interface thread: the hourglass while it runs, and short
// event passes that keep the windows painted.

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QLabel;

namespace ui {

// Shows the hourglass pointer while alive; the pointer shown before comes back afterwards.
class hourglass {
  public:
    hourglass();
    ~hourglass();
    hourglass(const hourglass&) = delete;
    hourglass& operator=(const hourglass&) = delete;
};

// Repaints and runs what else is waiting (timers, other windows' notifications) but keeps the
// user's clicks and keys until the loop is over: a command must not change or replace the data
// a loop is walking through.
void process_pending_events_but_input();

// Lets pending events through once `millis` milliseconds have passed since the last time: a call
// per step of a loop costs a clock read, not an event pass.
class breather {
  public:
    explicit breather(int millis = 15) : millis_(millis) { clock_.start(); }
    void operator()() {
        if (clock_.elapsed() >= millis_) {
            process_pending_events_but_input();
            clock_.restart();
        }
    }

  private:
    int millis_;
    QElapsedTimer clock_;
};

// Holds back the user's input while alive, for a command that works through data between
// event passes: keys, clicks, the wheel, drops and the closing of windows are dropped, so that
// no command can change or replace the data under it; Esc calls `on_escape` (its stop).
class input_hold : public QObject {
  public:
    explicit input_hold(std::function<void()> on_escape);
    ~input_hold() override;
    input_hold(const input_hold&) = delete;
    input_hold& operator=(const input_hold&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> on_escape_;
};

// Runs `work` on a thread of its own and returns once it has ended: a statement that waits for
// a lock or for its server leaves the windows painted and the timers running. Meanwhile the
// user's input is held back (input_hold) and Esc calls `on_escape` (when given). Once the work
// has lasted a moment, `status` (a status line) says that the database is awaited, and that Esc
// stops when it does; it gets its text back at the end. A window closed meanwhile is closed
// again after the end, through the event queue. `work` must not touch widgets.
void run_off_thread(const std::function<void()>& work, const std::function<void()>& on_escape,
                    QLabel* status = nullptr);

}  // namespace ui
