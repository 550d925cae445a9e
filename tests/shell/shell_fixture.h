#pragma once
// A fresh main window per test, a private start-up folder for its settings file, and helpers
// to write that file (cp932, CR LF, as the user's editor leaves it).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <memory>

#include "shell/kavotapp.h"
#include "shell/w_main.h"

class shell_test : public ::testing::Test {
  protected:
    void SetUp() override {
        kavotapp::install_font_substitutes();
        kavotapp::instance().iv_exe_dir.clear();
        window = std::make_unique<w_main>();
        window->iv_is_opened = true;
        kavotapp::instance().iv_exe_dir = folder.path() + QLatin1Char('/');
    }
    void TearDown() override {
        window.reset();
        kavotapp::instance().iv_exe_dir.clear();
    }

    // Writes kavot.ini in the start-up folder and reloads it.
    void reload_with(const QStringList& lines) {
        QFile file(folder.filePath(QStringLiteral("kavot.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringEncoder cp932("Shift_JIS");
        file.write(cp932.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        file.close();
        window->wf_ini_reload();
    }

    QTemporaryDir folder;
    std::unique_ptr<w_main> window;
};
