/*
 * Decides whether a value may enter a grid cell: the storage converts the text to the column's
 * kind, then integer columns get a range check by their digits.
 */
#include "grid/core/cell_value.h"

#include "grid/core/grid_storage.h"

// The largest value of an integer column, by its precision in digits.
bool integer_fits(const grid_column& c, qlonglong v) {
    // Wide enough for signed and unsigned bytes: -100 and 200 both fit, 256 does not.
    if (c.size > 0 && c.size <= 3)
        return v >= -128 && v <= 255;
    if (c.size > 0 && c.size <= 5)
        return v >= -32768 && v <= 32767;
    if (c.size > 0 && c.size <= 10)
        return v >= -2147483648LL && v <= 2147483647LL;
    // Without a size, or above 10 digits, every 64-bit value fits.
    return true;
}

bool cell_value(const grid_column& column, const QString& text, QVariant& value) {
    return grid_storage::convert(column.kind, text, value) && value_fits(column, value);
}

QString refused_value_text(const grid_column& column) {
    if (column.kind == value_kind::binary) {
        return QStringLiteral(
            "バイナリの列には 0x に続けて1バイトを16進数2桁で入力して下さい（例 0x00FF）。");
    }
    return QStringLiteral("入力された値が正しくありません。");
}

// An invalid QVariant passes, as it holds no number to check.
bool value_fits(const grid_column& column, const QVariant& converted) {
    return column.kind != value_kind::integer || !converted.isValid() ||
           integer_fits(column, converted.toLongLong());
}
