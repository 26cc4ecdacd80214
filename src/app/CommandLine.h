#pragma once

#include <QString>
#include <QStringList>

namespace sorvane {

// What a command line asks for. Read with no application object and no display, so that
// --help and --version answer anywhere and a mistyped option never opens a window.
struct CommandLine {
    enum class Action { run, help, version, error };

    Action action = Action::run;
    QStringList urls;       // links to open (anything with a scheme), in order
    QString output;         // what to print: the help or version text, or the one-line error
    int exitCode = 0;       // for every action but run
    // For run: the arguments to make the GUI application with. The GUI library reads its options
    // only as two words ("-qwindowgeometry 400x800") and the X11 names only on X11, so every
    // spelling accepted here ("--geometry=400x800", "-title=t") is handed on as the one it reads.
    QStringList guiArguments;

    // `arguments` as main gets them, the program's own name first.
    static CommandLine parse(const QStringList &arguments);
    // The text --help prints (the manual page says the same).
    static QString helpText();
};

} // namespace sorvane
