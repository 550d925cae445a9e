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
    for (const char* face : {"ＭＳ 明朝", "ＭＳ ゴシック", "MS UI Gothic"}) {
        substitute_if_missing(QString::fromUtf8(face));
    }
}

void kavotapp::substitute_if_missing(const QString& face) {
    // Fixed pitch like the Windows faces, and its ASCII is ASCII: the IPA faces draw "\" as "¥"
    // and straight quotes curly, which misreads SQL. The IPA faces stay behind it for the
    // characters it lacks. Substitutes count only where the face itself is not installed.
    static const QStringList faces = {QStringLiteral("VL Gothic"), QStringLiteral("IPAGothic")};
    if (!face.isEmpty() && QFont::substitutes(face).isEmpty()) {
        QFont::insertSubstitutions(face, faces);
    }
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
