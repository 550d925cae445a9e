// Grids filled from ODBC's catalog functions, on SQLite and PostgreSQL: the fixed columns, the
// rows read through the grid's fetch (long values included), the call's text.
#include <QString>

#include "grid/core/grid_catalog.h"
#include "grid/view/grid_fixture.h"

namespace {

using test_support::raw_connection;

// A default longer than the bound buffer of its catalog column: read again whole.
const QString long_default = QString(5000, u'd');

// Each test runs once for every database path in all_paths, and each run makes its own database
// from the parameter.
class grid_catalog : public ::testing::TestWithParam<grid_test::database_path> {
  protected:
    test_support::test_database database() const { return grid_test::make_database(GetParam()); }
};

TEST_P(grid_catalog, a_grid_shows_the_rows_of_a_catalog_call) {
    const auto db = database();
    {
        // The table is made on a separate connection whose scope ends before the grid's session
        // connects.
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (k INTEGER NOT NULL PRIMARY KEY, v VARCHAR(6000) DEFAULT '" +
                   long_default + "')");
    }
    auto session = grid_test::connect(db, GetParam().native);
    // The same session is switched between the two modes, so both must give the same rows.
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "sync");
        session->set_async(async);
        datawindow grid;
        // Only the table name is given. The call returns one row for each column of t, so two
        // rows: k, then v.
        const catalog_call columns{catalog_function::columns, {}, "t", {}};
        ASSERT_EQ(grid.create(describe_catalog(columns, grid_test::presentation)), 1);
        grid.set_transaction(session.get());
        grid.retrieve();
        grid_test::wait_for_end(grid);
        ASSERT_EQ(grid.row_count(), 2);
        EXPECT_EQ(grid.get_item_text(1, 1), "1");
        EXPECT_EQ(grid.get_item_text(1, 2), "k");
        EXPECT_EQ(grid.get_item_text(1, 4), "N");
        EXPECT_EQ(grid.get_item_text(2, 2), "v");
        EXPECT_TRUE(grid.get_item_text(2, 3).contains("6000"))
            << grid.get_item_text(2, 3).toStdString();
        // psqlODBC itself answers "TRUNCATE" for a default past its own limit.
        EXPECT_EQ(grid.get_item_text(2, 5).contains(long_default),
                  !GetParam().pg || GetParam().native);

        // The second create replaces the columns of the same grid. The transaction is not set
        // again, so the grid has to keep it for the retrieve to work.
        ASSERT_EQ(grid.create(describe_catalog({catalog_function::primary_keys, {}, "t", {}},
                                               grid_test::presentation)),
                  1);
        grid.retrieve();
        grid_test::wait_for_end(grid);
        ASSERT_EQ(grid.row_count(), 1);
        EXPECT_EQ(grid.get_item_text(1, 2), "k");
    }
    // The name of an existing table is returned; a name that matches no table gives an empty
    // string.
    EXPECT_EQ(catalog_table_name(*session, {}, "t"), "t");
    EXPECT_EQ(catalog_table_name(*session, {}, "T_"), "");
    EXPECT_EQ(catalog_table_name(*session, {}, "nosuch"), "");
    session->disconnect();
}

INSTANTIATE_TEST_SUITE_P(paths, grid_catalog, grid_test::all_paths, grid_test::path_name);

TEST(GridCatalog, TheCallReadsWithItsArguments) {
    // An argument left out is written as NULL, and a quote inside a value is doubled, so o'k
    // becomes 'o''k'. The primary key call is written with three arguments instead of four.
    EXPECT_EQ(catalog_call_text({catalog_function::columns, "o'k", "emp", {}}),
              "SQLColumns(NULL, 'o''k', 'emp', NULL)");
    EXPECT_EQ(catalog_call_text({catalog_function::tables, {}, {}, "SYSTEM TABLE,SYSTEM VIEW"}),
              "SQLTables(NULL, NULL, NULL, 'SYSTEM TABLE,SYSTEM VIEW')");
    EXPECT_EQ(catalog_call_text({catalog_function::primary_keys, {}, "emp", {}}),
              "SQLPrimaryKeys(NULL, NULL, 'emp')");
    const grid_description d =
        describe_catalog({catalog_function::tables, {}, {}, "TABLE,VIEW"}, grid_test::presentation);
    EXPECT_EQ(d.element_names(),
              (QStringList{"table_name_h", "table_schem_h", "table_name", "table_schem"}));
    EXPECT_EQ(d.update_table, "?");
}

}  // namespace
