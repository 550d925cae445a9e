// The grid's update: the document sends the statements; the grid turns what it reports into
// its notifications and messages, and holds the user's input while the statements go out.
#include <QMetaMethod>
#include <optional>

#include "grid/core/grid_document.h"
#include "grid/view/datawindow.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"

class datawindow_update_listener final : public grid_update_listener {
  public:
    datawindow_update_listener(datawindow& grid, bool accept) : grid_(grid), accept_(accept) {}

    void update_started() override { emit grid_.update_start(); }
    bool ready_to_update() override { return !accept_ || grid_.accept_text() == 1; }
    preview_answer preview(grid_statement_kind kind, long row, QString& sql) override {
        preview_answer answer = preview_answer::send;
        emit grid_.sql_preview(kind, row, &sql, &answer);
        return answer;
    }
    bool previews() const override {
        return grid_.isSignalConnected(QMetaMethod::fromSignal(&datawindow::sql_preview));
    }
    // Esc stops the sending; the rest of the user's input waits for its end.
    void sending_started(std::function<void()> stop) override { hold_.emplace(std::move(stop)); }
    void sending_ended() override { hold_.reset(); }  // the messages take the user's answer
    void progress(long sent) override { emit grid_.update_progress(sent); }
    void failed(const grid_update_failure& failure) override {
        if (failure.from == grid_update_failure::origin::description) {
            ui::message_box(failure.title(), failure.message(), ui::icon::stop);
        } else {
            grid_.report_db_error(failure.code, failure.text);
        }
    }
    void update_ended(const grid_update_counts& counts) override {
        emit grid_.update_end(counts.inserted, counts.updated, counts.deleted);
    }

  private:
    datawindow& grid_;
    const bool accept_;
    std::optional<ui::input_hold> hold_;
};

int datawindow::update_rows(bool accept, bool reset_flags) {
    datawindow_update_listener listener(*this, accept);
    return document_.update(listener, reset_flags) ? 1 : -1;
}
