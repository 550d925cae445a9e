#include <QApplication>

#include "shell/kavotapp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // the command line is accepted and not used
    return kavotapp::instance().run();
}
