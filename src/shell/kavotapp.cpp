#include "shell/kavotapp.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "platform/session/sqlca.h"
#include "shell/w_main.h"

kavotapp& kavotapp::instance() {
    static kavotapp app;
    return app;
}

kavotapp::~kavotapp() = default;

void kavotapp::install_font_substitutes() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAGothic"));
}

bool kavotapp::install_qt_translations() {
    static QPointer<QTranslator> installed;  // the application owns it
    if (installed) {
        return true;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

w_main* kavotapp::open() {
    QApplication::setApplicationName(QStringLiteral("kavotapp"));
    install_font_substitutes();
    install_qt_translations();
    sqlca();  // the session lives from here to the end
    iv_exe_dir.clear();
    main_ = std::make_unique<w_main>();  // its open handler reads the settings under the bare name
    main_->show();
    main_->iv_is_opened = true;
    main_->ue_resize(0);  // the first layout of the selected page, now that it has its size
    main_->restore_kept_worksheets();
    main_->wf_open_win(QStringLiteral("connect"));
    iv_exe_dir = QDir::currentPath() + QLatin1Char('/');
    return main_.get();
}

void kavotapp::shutdown() {
    main_.reset();
}

int kavotapp::run() {
    open();
    const int code = QApplication::exec();
    shutdown();
    return code;
}
