#pragma once
// Message boxes, file dialogs, the clipboard, pending events, the mouse pointer and starting a
// detached process. Every modal box of the program goes through here, so tests can script the
// answers and read what was shown.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

enum class icon { none, information, question, exclamation, stop };
enum class buttons { ok, ok_cancel, yes_no, yes_no_cancel };

// A box as shown: what a test handler receives.
struct message_box_request {
    QString title;
    QString text;
    ui::icon icon = icon::information;
    ui::buttons buttons = buttons::ok;
    int default_button = 1;
};

// Shows a modal box. Returns the number of the chosen button counted from 1 in the order of
// `buttons` (Yes = 1, No = 2; OK = 1, Cancel = 2; Yes = 1, No = 2, Cancel = 3).
int message_box(const QString& title, const QString& text, icon icon = icon::information,
                buttons buttons = buttons::ok, int default_button = 1);

using message_box_handler = std::function<int(const message_box_request&)>;
// Replaces the real box (tests). An empty handler restores it. Returns the previous handler.
message_box_handler set_message_box_handler(message_box_handler handler);

struct file_dialog_request {
    bool save = false;
    QString title;
    QString initial_path;  // folder or file
    QString filter;        // Qt filter text, e.g. "CSV (*.csv);;All (*)"
    QString default_suffix;
    // A save dialog asks before it lets the user choose a file that exists; false for a caller
    // that asks in its own words.
    bool confirm_overwrite = true;
};
struct file_dialog_result {
    bool accepted = false;
    QString path;             // absolute path of the chosen file
    QString selected_filter;  // the filter the user chose
};
file_dialog_result file_dialog(const file_dialog_request& request);

using file_dialog_handler = std::function<file_dialog_result(const file_dialog_request&)>;
file_dialog_handler set_file_dialog_handler(file_dialog_handler handler);

QString clipboard_text();
void set_clipboard_text(const QString& text);

// Lets the event loop deliver what is waiting (repaints, clicks, timers) inside a long loop.
void process_pending_events();

enum class pointer { arrow, hourglass, size_ns, size_we, hand };
// Sets the pointer for the whole program until reset with pointer::arrow.
void set_pointer(pointer shape);
// The pointer set last (arrow when none), so that a command can put it back as it found it.
pointer current_pointer();

// Starts a program without a shell between, does not wait for it. Returns false when it could
// not be started.
bool start_detached(const QString& program, const QStringList& arguments);

}  // namespace ui
