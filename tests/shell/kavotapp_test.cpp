// Start-up: the settings of the start-up folder, the connection window above the main window,
// the start-up folder recorded for later reads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connect/w_connect.h"
#include "shell/kavotapp.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

namespace {

void write_ini(const QString& folder, const QByteArray& text) {
    QFile file(folder + "/kavot.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

TEST(kavotapp_test, start_up_reads_the_current_folder_and_records_it_for_later_reads) {
    QTemporaryDir start, elsewhere;
    write_ini(start.path(), "FONTSIZE=14\r\nDEFSQL=SELECT 1\r\n");
    write_ini(elsewhere.path(), "FONTSIZE=9\r\n");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(start.path()));

    w_main* window = kavotapp::instance().open();
    EXPECT_EQ(main_window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->iv_is_opened);
    EXPECT_EQ(window->windowTitle(), "ＫＡＶＯＴ - 未接続");
    EXPECT_EQ(window->wf_get_fontsize(), 14);
    EXPECT_EQ(window->wf_get_tabpage(20)->uf_get_sql(), "SELECT 1");
    ASSERT_NE(window->connect_window(), nullptr);
    EXPECT_TRUE(window->connect_window()->isVisible());
    EXPECT_EQ(kavotapp::instance().iv_exe_dir, QDir::currentPath() + "/");

    // A reload reads the start-up folder even after the current folder changed.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    write_ini(start.path(), "FONTSIZE=12\r\n");
    window->wf_ini_reload();
    EXPECT_EQ(window->wf_get_fontsize(), 12);

    kavotapp::instance().shutdown();
    EXPECT_EQ(main_window(), nullptr);
    kavotapp::instance().iv_exe_dir.clear();
    QDir::setCurrent(previous);
}
