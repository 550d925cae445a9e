#pragma once
// Scripted answers for message boxes and file dialogs, and a record of what was shown.

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/ui/ui.h"

namespace test_support {

// Boxes and dialogs that no test scripted fail the running test and answer with the last button.
void install_failing_handlers();

// While alive, answers message boxes from a queue (1 = first button) and records each box.
// A box beyond the queue fails the test.
class scripted_boxes {
  public:
    explicit scripted_boxes(std::deque<int> answers = {});
    ~scripted_boxes();
    scripted_boxes(const scripted_boxes&) = delete;
    scripted_boxes& operator=(const scripted_boxes&) = delete;

    void answer(int button) { answers_.push_back(button); }
    const std::vector<ui::message_box_request>& shown() const { return shown_; }

  private:
    std::deque<int> answers_;
    std::vector<ui::message_box_request> shown_;
    ui::message_box_handler previous_;
};

// While alive, answers file dialogs from a queue of paths (an empty path = cancelled).
class scripted_file_dialogs {
  public:
    explicit scripted_file_dialogs(std::deque<QString> paths = {});
    ~scripted_file_dialogs();
    scripted_file_dialogs(const scripted_file_dialogs&) = delete;
    scripted_file_dialogs& operator=(const scripted_file_dialogs&) = delete;

    void answer(const QString& path) { paths_.push_back(path); }
    const std::vector<ui::file_dialog_request>& shown() const { return shown_; }

  private:
    std::deque<QString> paths_;
    std::vector<ui::file_dialog_request> shown_;
    ui::file_dialog_handler previous_;
};

// While alive, file dialogs are the real ones. answer_save() picks a file in the next save
// dialog and answers the question the dialog itself asks before replacing a file: Yes, or No
// and then Cancel. The questions asked are recorded.
class real_file_dialogs {
  public:
    real_file_dialogs();
    ~real_file_dialogs();
    real_file_dialogs(const real_file_dialogs&) = delete;
    real_file_dialogs& operator=(const real_file_dialogs&) = delete;

    void answer_save(const QString& path, bool replace);
    const QStringList& questions() const { return questions_; }

  private:
    QStringList questions_;
    ui::file_dialog_handler previous_;
};

}  // namespace test_support
