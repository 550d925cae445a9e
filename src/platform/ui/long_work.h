#pragma once
// Work that runs long on the user-interface thread: the hourglass while it runs, and short
// event passes that keep the windows painted.

#include <QElapsedTimer>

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

}  // namespace ui
