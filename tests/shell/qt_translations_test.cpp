// Qt's own dialogs and buttons (the save dialog, its overwrite question) speak Japanese once the
// translations are loaded at start-up.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shell/kavotapp.h"

TEST(qt_translations, qts_own_dialog_texts_are_japanese_after_start_up) {
    ASSERT_TRUE(kavotapp::install_qt_translations());
    EXPECT_TRUE(kavotapp::install_qt_translations());  // loaded once; a second call is harmless
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("アドレス:"));
    EXPECT_TRUE(
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .startsWith(QStringLiteral("%1 は既に存在します。")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              QStringLiteral("キャンセル"));
}
