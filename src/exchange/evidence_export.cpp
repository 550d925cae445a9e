/*
 * Builds one workbook from several worksheets' grids and saves it under a name the user picks.
 * run() asks for the name first, then makes a part for the list sheet and one for each worksheet,
 * and hands them all to save_workbook in a single call. The parts point at row storage rather than
 * own it, so the list rows and the worksheets' documents have to stay alive until that call
 * returns.
 */
#include "exchange/evidence_export.h"

#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <optional>

#include "exchange/grid_export.h"
#include "exchange/grid_save_as.h"
#include "grid/core/grid_document.h"
#include "grid/core/grid_values.h"
#include "platform/ui/long_work.h"
#include "worksheet/u_tabpage.h"

namespace {

// In the order of the four columns list_rows builds; a change to one needs the same change in the
// other.
const QStringList list_headings = {QStringLiteral("ワークシート"), QStringLiteral("SQL"),
                                   QStringLiteral("行数"), QStringLiteral("実行日時")};

QString sheet_name(int number) {
    return QStringLiteral("ワークシート%1").arg(number);
}

// The SQL text the worksheet's grid retrieves (a catalog call as its text).
const QString& sql_of(const u_tabpage* page) {
    return page->uf_grid_document().description().select;
}

void put_text(grid_storage& rows, int col0, std::uint32_t index, const QString& text) {
    // QString keeps UTF-16, so size() counts code units: a character outside the basic plane
    // counts as two.
    rows.put_text(col0, index, reinterpret_cast<const char16_t*>(text.utf16()),
                  std::size_t(text.size()));
}

// The first sheet's rows: worksheet number, SQL text, rows, when its rows were read.
grid_storage list_rows(const std::vector<evidence_worksheet>& sheets) {
    grid_storage rows(QVector<value_kind>{value_kind::integer, value_kind::text,
                                          value_kind::integer, value_kind::datetime});
    const std::uint32_t first = rows.add_rows(std::uint32_t(sheets.size()));
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::uint32_t at = first + std::uint32_t(i);
        const grid_document& document = sheets[i].page->uf_grid_document();
        rows.put_integer(0, at, sheets[i].number);
        put_text(rows, 1, at, sql_of(sheets[i].page));
        rows.put_integer(2, at, document.row_count());
        const QDateTime& ran = document.retrieve_started_at();
        // Days since 1970-01-01 plus the time of day, in microseconds: 1970-01-02 00:00:01.500
        // gives 1 * micros_per_day + 1,500,000. An invalid time becomes a null cell.
        if (ran.isValid()) {
            // The clock as the user read it, as the grid keeps a date-time without a zone.
            rows.put_micros(3, at,
                            QDate(1970, 1, 1).daysTo(ran.date()) * micros_per_day +
                                qint64(ran.time().msecsSinceStartOfDay()) * 1000);
        } else {
            rows.put_null(3, at);
        }
    }
    return rows;
}

}  // namespace

int evidence_export::run() {
    const QString path = ask_file_name(save_format::excel);
    if (path.isEmpty()) {
        return 0;
    }
    const grid_storage listed = list_rows(sheets_);
    std::vector<workbook_part> parts;
    parts.push_back({QStringLiteral("一覧"), {}, &listed, list_headings});
    for (const evidence_worksheet& sheet : sheets_) {
        const grid_document& document = sheet.page->uf_grid_document();
        // A blank row between the SQL text and the headings.
        static const QRegularExpression line_break(QStringLiteral("\r\n|\n|\r"));
        // The pattern tries \r\n first, so such a pair is one break: "a\r\nb" gives the rows a, b
        // and the blank one.
        const QStringList lines = sql_of(sheet.page).split(line_break) << QString();
        parts.push_back(
            {sheet_name(sheet.number), lines, &document.storage(), displayed_headings(document)});
    }
    std::optional<ui::hourglass> busy;
    save_options options;
    // busy is filled on the first count; later calls only update the status line.
    options.progress = [this, &busy](long written) {
        if (!busy) {
            busy.emplace();
        }
        show_export_progress(shown_, written);
    };
    save_report report;
    // Has to be read before the first count overwrites it.
    const QString status_before = shown_->st_1->text();
    const int result = save_workbook(parts, path, report, options) ? 1 : -1;
    shown_->st_1->setText(status_before);  // the running count gives way to what it showed
    busy.reset();
    report_export_outcome(result, report, save_format::excel);
    return result;
}
