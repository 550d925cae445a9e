// Texts typed into the editor reach PostgreSQL and SQLite as typed (their TABs, line breaks as
// LF, as the databases' own clients send them), in statements and in queries alike; a query
// that fails reads as failed.
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

struct product_case {
    const char* name;
    test_support::test_database (*make)();
    const char* memo_hex;  // the query of the hexadecimal bytes of m.memo
};

const product_case products[] = {
    {"PostgreSQL", test_support::make_pg_database,
     "SELECT upper(encode(convert_to(memo, 'UTF8'), 'hex')) FROM m"},
    {"SQLite", test_support::make_sqlite_database, "SELECT hex(memo) FROM m"},
};

class typed_texts : public run_test, public testing::WithParamInterface<product_case> {
  protected:
    void SetUp() override {
        run_test::SetUp();
        window->iv_ini.iv_ini_readonly = "NO";
        window->iv_ini.iv_ini_cut_by_dbms = "YES";
        db = GetParam().make();
        raw_connection(db.connect_string()).exec("CREATE TABLE m (memo VARCHAR(40))");
        connect_as(kavot::dbms_other, db);
    }
    QStringList stored_hex() {
        return raw_connection(db.connect_string()).rows(GetParam().memo_hex);
    }

    test_support::test_database db;
};

TEST_P(typed_texts, a_text_over_lines_is_stored_and_found_as_typed) {
    scripted_boxes boxes;
    type_and_run("INSERT INTO m VALUES ('L1\r\nL2\tT');\r\nCOMMIT");
    EXPECT_TRUE(log().startsWith("INSERT...完了 1件\r\n")) << log().toStdString();
    EXPECT_EQ(stored_hex(), QStringList{"4C310A4C320954"});  // L1 LF L2 TAB T
    type_and_run("SELECT count(*) AS n\r\nFROM m\r\nWHERE memo = 'L1\r\nL2\tT'");
    EXPECT_EQ(rows_of(grid()), QStringList{"1"});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_P(typed_texts, by_the_plain_rules_a_text_on_one_line_keeps_its_tabs) {
    window->iv_ini.iv_ini_cut_by_dbms = "NO";
    type_and_run("INSERT INTO m VALUES ('a\t\tb  ');\r\nCOMMIT");
    EXPECT_EQ(stored_hex(), QStringList{"610909622020"});
    type_and_run("SELECT count(*) AS n FROM m WHERE memo = 'a\t\tb  '");
    EXPECT_EQ(rows_of(grid()), QStringList{"1"});
}

void PrintTo(const product_case& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(products, typed_texts, testing::ValuesIn(products),
                         [](const auto& info) { return std::string(info.param.name); });

using typed_texts_pg = pg_run_test;

TEST_F(typed_texts_pg, a_function_body_is_stored_without_carriage_returns) {
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    scripted_boxes boxes;
    type_and_run(
        "CREATE FUNCTION twice(n int) RETURNS int AS $$\r\n"
        "BEGIN\r\n"
        "\t-- doubled\r\n"
        "\tRETURN n * 2;\r\n"
        "END;\r\n"
        "$$ LANGUAGE plpgsql;\r\n"
        "COMMIT;\r\n"
        "SELECT twice(21) AS x");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(rows_of(grid()), QStringList{"42"});
    EXPECT_EQ(raw_connection(db.connect_string())
                  .rows("SELECT prosrc FROM pg_proc WHERE proname = 'twice'"),
              QStringList{"\nBEGIN\n\t-- doubled\n\tRETURN n * 2;\nEND;\n"});
}

TEST_F(typed_texts_pg, a_query_s_literal_line_break_reaches_the_server) {
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    type_and_run("SELECT encode(convert_to('a\r\nb', 'UTF8'), 'hex') AS h");
    EXPECT_EQ(rows_of(grid()), QStringList{"610a62"});
}

// The grid shows the database's message. A query that failed before its first row logs that it
// failed and counts nothing; one that failed after some rows counts them and says they are not all.
TEST_F(typed_texts_pg, a_query_failing_in_its_retrieve_reads_as_failed) {
    const struct {
        QString query;
        bool rows_read;
    } queries[] = {
        {"SELECT 1/0 AS x", false},
        {"SELECT 1/(20000 - g) AS x FROM generate_series(1, 30000) g", true},
    };
    for (const auto& [query, rows_read] : queries) {
        SCOPED_TRACE(query.toStdString());
        scripted_boxes boxes({1});
        type_and_run(query);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown().front().title, "データベースエラー");
        if (rows_read) {
            EXPECT_TRUE(log().contains("件 表示されました\r\n(読込未完：")) << log().toStdString();
            EXPECT_TRUE(status().startsWith(" 1/") && status().endsWith(" 読込未完"))
                << status().toStdString();
        } else {
            EXPECT_TRUE(log().endsWith("エラー\r\n")) << log().toStdString();
            EXPECT_FALSE(log().contains("件")) << log().toStdString();
            EXPECT_EQ(status(), "");
        }
    }
    scripted_boxes boxes;
    type_and_run("SELECT 1 AS x");  // the next query counts again
    EXPECT_EQ(log(), "1件 表示されました\r\n");
    EXPECT_EQ(status(), " 1/1");
}

}  // namespace
