#include "worksheet/connection_dialect.h"

#include "app/constants.h"
#include "app/settings.h"
#include "platform/grid/grid_literals.h"

sql_dialect connection_dialect(const ini_settings& ini, const QString& dbms, transaction& session) {
    if (!ini_settings::is_on(ini.iv_ini_cut_by_dbms)) {
        return sql_dialect::standard;
    }
    // The product chosen for the connection, else the one its driver names.
    const sql_product product = session_product(session);
    if (dbms == kavot::dbms_oracle || product == sql_product::oracle) {
        return sql_dialect::oracle;
    }
    switch (product) {
        case sql_product::postgresql:
            return sql_dialect::postgresql;
        case sql_product::sqlite:
            return sql_dialect::sqlite;
        default:
            return sql_dialect::standard;
    }
}
