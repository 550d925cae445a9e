// The editors colour SQL by the rules the connection cuts it by: PostgreSQL's or SQLite's once
// connected to it with CUT_BY_DBMS on, the plain ones with the key off and after disconnecting.
#include <QTextBlock>
#include <QTextLayout>

#include "worksheet/run_fixture.h"
#include "worksheet/sql_highlighter.h"

namespace {

class sql_colouring_dialect : public run_test {
  protected:
    void SetUp() override {
        run_test::SetUp();
        db = test_support::make_pg_database();
    }

    sql_highlighter* colouring(int page = 1) const {
        return sql_colouring_of(window->wf_get_tabpage(page)->mle_sql);
    }

    // Whether the first character of the editor's second line is painted as a comment.
    bool second_line_looks_like_a_comment() const {
        QApplication::processEvents();
        const QTextBlock line =
            window->wf_get_tabpage(1)->mle_sql->document()->findBlockByNumber(1);
        const QList<QTextLayout::FormatRange> ranges = line.layout()->formats();
        return !ranges.isEmpty() && ranges.first().start == 0 && ranges.first().format.fontItalic();
    }

    test_support::test_database db;
};

const QString body = "CREATE FUNCTION f() RETURNS int AS $$\r\n-- inside the body\r\n$$";

TEST_F(sql_colouring_dialect, follows_the_connection_with_the_key_on) {
    reload_with({"SQLCOLOR=YES", "CUT_BY_DBMS=YES"});
    window->wf_get_tabpage(1)->uf_set_sql(body);
    ASSERT_NE(colouring(), nullptr);
    EXPECT_EQ(colouring()->dialect(), sql_dialect::standard);  // not connected yet
    EXPECT_TRUE(second_line_looks_like_a_comment());

    connect_as(kavot::dbms_other, db);
    for (int i = 1; i <= w_main::page_count; ++i) {
        EXPECT_EQ(colouring(i)->dialect(), sql_dialect::postgresql) << i;
    }
    EXPECT_FALSE(second_line_looks_like_a_comment());  // text of the $$ body

    test_support::scripted_boxes boxes({1});  // "切断します。" answered yes
    window->wf_disconnect();
    EXPECT_EQ(colouring()->dialect(), sql_dialect::standard);
    EXPECT_TRUE(second_line_looks_like_a_comment());
}

TEST_F(sql_colouring_dialect, keeps_the_plain_rules_with_the_key_off) {
    reload_with({"SQLCOLOR=YES"});
    window->wf_get_tabpage(1)->uf_set_sql(body);
    connect_as(kavot::dbms_other, db);
    ASSERT_NE(colouring(), nullptr);
    EXPECT_EQ(colouring()->dialect(), sql_dialect::standard);
    EXPECT_TRUE(second_line_looks_like_a_comment());

    reload_with({"SQLCOLOR=YES", "CUT_BY_DBMS=YES"});  // the key switched on while connected
    EXPECT_EQ(colouring()->dialect(), sql_dialect::postgresql);
    EXPECT_FALSE(second_line_looks_like_a_comment());
}

TEST_F(sql_colouring_dialect, on_sqlite_a_text_over_lines_is_one_text) {
    reload_with({"SQLCOLOR=YES", "CUT_BY_DBMS=YES"});
    window->wf_get_tabpage(1)->uf_set_sql("INSERT INTO m VALUES ('a\r\n-- inside the text')");
    connect_as(kavot::dbms_other, test_support::make_sqlite_database());
    EXPECT_EQ(colouring()->dialect(), sql_dialect::sqlite);
    EXPECT_FALSE(second_line_looks_like_a_comment());
}

}  // namespace
