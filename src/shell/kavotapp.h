#pragma once
// The application object: start-up of the program and the folder it started in.

#include <QString>
#include <memory>

class w_main;

class kavotapp {
  public:
    static kavotapp& instance();
    ~kavotapp();

    // Start-up: opens the main window and the connection window above it and records the
    // start-up folder. Needs a QApplication. Returns the main window, kept until shutdown().
    w_main* open();
    // Destroys the main window (before the QApplication goes).
    void shutdown();
    // open(), the event loop until the main window closes, shutdown().
    int run();

    // Maps the Windows font names the windows ask for to the installed Japanese faces.
    static void install_font_substitutes();
    // Draws the face, when it is not installed, in the installed Japanese face the Windows
    // names map to.
    static void substitute_if_missing(const QString& face);
    // Loads Qt's Japanese translations, so that its own dialogs and buttons speak Japanese.
    // False when they are not installed.
    static bool install_qt_translations();

    // The current folder at start-up followed by "/"; empty until start-up has finished.
    QString iv_exe_dir;

  private:
    std::unique_ptr<w_main> main_;
};
