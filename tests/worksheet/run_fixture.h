#pragma once
// The main window connected through its own connection window to a real database, as a user
// connects; F5 typed into the editor; the grid, log and status line read back.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/constants.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "shell/shell_fixture.h"
#include "support/databases.h"
#include "support/scripted_ui.h"
#include "worksheet/u_tabpage.h"

// Failures show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The two real databases a test runs on when it is the same on each (TEST_P over
// both_databases(), named by database_name).
struct database_case {
    const char* name;
    test_support::test_database (*make)();
};
inline void PrintTo(const database_case& c, std::ostream* os) {
    *os << c.name;
}
inline auto both_databases() {
    return ::testing::Values(database_case{"sqlite", test_support::make_sqlite_database},
                             database_case{"postgresql", test_support::make_pg_database});
}
inline std::string database_name(const ::testing::TestParamInfo<database_case>& info) {
    return info.param.name;
}

// The two databases, each through ODBC and through its own library (the NATIVE setting): the
// same cases on every path a connection can take.
struct path_case {
    const char* name;
    bool postgres;
    bool native;
    test_support::test_database make() const {
        return postgres ? test_support::make_pg_database() : test_support::make_sqlite_database();
    }
};
inline void PrintTo(const path_case& c, std::ostream* os) {
    *os << c.name;
}
inline auto every_path() {
    return ::testing::Values(
        path_case{"sqlite", false, false}, path_case{"sqlite_native", false, true},
        path_case{"postgresql", true, false}, path_case{"postgresql_native", true, true});
}
inline std::string path_name(const ::testing::TestParamInfo<path_case>& info) {
    return info.param.name;
}

// Sessions of the connection's own PostgreSQL database waiting for a lock (tests of other
// databases share the server).
inline const QString lock_waits_query = QStringLiteral(
    "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
    "current_database()");

class run_test : public shell_test {
  protected:
    void SetUp() override {
        shell_test::SetUp();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        wait_for_retrieve();
        sqlca().disconnect();
        shell_test::TearDown();
    }

    // Product "Oracle", "SQLServer" or "その他", method "ODBC", the test database's DSN.
    // `native`: with the NATIVE setting on, as a path_case asks (else as the settings say).
    void connect_as(const QString& product, const test_support::test_database& db,
                    bool native = false) {
        if (native) {
            window->iv_ini.iv_ini_native = QStringLiteral("YES");
        }
        window->wf_open_win("connect");
        w_connect* w = window->connect_window();
        ASSERT_NE(w, nullptr);
        choose(w->findChild<QComboBox*>("ddlb_dbms"), product);
        choose(w->findChild<QComboBox*>("ddlb_connect_way"), "ODBC");
        w->findChild<QComboBox*>("ddlb_connect_string")->setEditText(db.dsn);
        w->findChild<QComboBox*>("ddlb_id")->setEditText("postgres");
        ASSERT_TRUE(w->wf_connect()) << sqlca().SQLErrText.toStdString();
        w->hide();
        QApplication::setActiveWindow(window.get());
    }

    static void choose(QComboBox* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    u_tabpage* page() const { return window->wf_get_tabpage(); }
    datawindow* grid() const { return page()->dw_1; }

    // Types the text into the selected page's editor and presses F5 there.
    void type_and_run(const QString& sql) {
        page()->uf_set_sql(sql);
        page()->mle_sql->setFocus();
        QTest::keyClick(page()->mle_sql, Qt::Key_F5);
        wait_for_retrieve();
    }

    // Connects to PostgreSQL and starts on the selected page a retrieve that runs for seconds.
    void start_long_retrieve() {
        connect_as(kavot::dbms_other, test_support::make_pg_database());
        window->wf_act_sql_exec("SELECT g, md5(g::text) FROM generate_series(1, 3000000) g");
        ASSERT_TRUE(window->is_in_retrieve());
    }
    void stop_retrieve() {
        window->wf_act_sql_stop();
        wait_for_retrieve();
    }

    void wait_for_retrieve() {
        QApplication::processEvents();  // a posted run starts here
        QElapsedTimer clock;
        clock.start();
        while (window && window->is_in_retrieve() && clock.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QApplication::processEvents();
    }

    // The grid's rows, each as its cell texts joined by "|" (null as "<null>").
    static QStringList rows_of(const datawindow* dw) {
        QStringList rows;
        for (long r = 1; r <= dw->row_count(); ++r) {
            QStringList cells;
            for (int c = 1; c <= dw->column_count(); ++c) {
                cells << (dw->is_item_null(r, c) ? QStringLiteral("<null>")
                                                 : dw->get_item_text(r, c));
            }
            rows << cells.join('|');
        }
        return rows;
    }

    static QStringList headings_of(const datawindow* dw) {
        QStringList texts;
        for (int c = 1; c <= dw->column_count(); ++c) {
            texts << dw->heading_text(c);
        }
        return texts;
    }

    QString log() const { return page()->uf_get_msg(); }
    QString status() const { return page()->st_1->text(); }
};

// Editing allowed, connected as "その他" to a PostgreSQL database of the test's own.
class pg_run_test : public run_test {
  protected:
    void SetUp() override {
        run_test::SetUp();
        window->iv_ini.iv_ini_readonly = "NO";
        db = test_support::make_pg_database();
        connect_as(kavot::dbms_other, db);
    }
    test_support::test_database db;
};
