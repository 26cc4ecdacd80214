#include "CommandLine.h"

#include "bundle_config.h"

#include "platform/urls/UrlDelivery.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

namespace sorvane {
namespace {

const QString kProgram = QStringLiteral("sorvane");

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};

    void addHidden(const QString &name, const QString &valueName)
    {
        QCommandLineOption option(name, QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Sorvane: search a music catalogue, keep a library and listen.\n"
                           "A link given while the app runs is handed to the running app."));
        // Qt's own options are single-dash words (-platform xcb): read them whole, not as letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        // Options the GUI library and its X11 platform read themselves (also with two dashes),
        // accepted here so that they still reach it: those that take a value, then the switches.
        for (const char *name :
             {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
              "qwindowtitle", "qwindowicon", "session", "style", "stylesheet", "dialogs", "fontengine",
              // X11: -geometry, -title and -icon are the -qwindow... ones under another name.
              "display", "geometry", "title", "icon", "name", "visual", "ncols", "fn", "font", "bg", "background",
              "fg", "foreground", "btn", "button", "im", "inputstyle"})
            addHidden(QString::fromLatin1(name), QStringLiteral("value"));
        for (const char *name : {"reverse", "testability", "widgetcount", "nograb", "dograb", "sync", "cmap", "noxim"})
            addHidden(QString::fromLatin1(name), QString());
        parser.addPositionalArgument(QStringLiteral("link"),
                                     QStringLiteral("A song link to play (sorvane://song/<id> or a shared "
                                                    "https link)."),
                                     QStringLiteral("[link...]"));
    }
};

} // namespace

QString CommandLine::helpText()
{
    Parser p;
    QString text = p.parser.helpText();
    // The parser names the program by the path it was started with (or, without an application
    // object, not at all); the help names the command.
    static const QRegularExpression usage(QStringLiteral("^Usage: \\S+"));
    text.replace(usage, QStringLiteral("Usage: ") + kProgram);
    return text;
}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine out;
    // Everything after --webEngineArgs belongs to the web engine.
    QStringList ours = arguments;
    const qsizetype engineArgs = ours.indexOf(QStringLiteral("--webEngineArgs"));
    if (engineArgs >= 0)
        ours = ours.mid(0, engineArgs);
    if (ours.isEmpty())
        ours.append(kProgram);

    Parser p;
    if (!p.parser.parse(ours)) {
        out.action = Action::error;
        QString reason = p.parser.errorText().simplified();
        if (reason.endsWith(u'.'))
            reason.chop(1);
        out.output = kProgram + QStringLiteral(": ") + reason + QStringLiteral(" (see sorvane --help)\n");
        out.exitCode = 2;
        return out;
    }
    if (p.parser.isSet(p.help)) {
        out.action = Action::help;
        out.output = helpText();
        return out;
    }
    if (p.parser.isSet(p.version)) {
        out.action = Action::version;
        out.output = QStringLiteral("Sorvane ") + QStringLiteral(SORVANE_VERSION) + u'\n';
        return out;
    }
    out.urls = UrlDelivery::urlArguments(QStringList{kProgram} + p.parser.positionalArguments());
    return out;
}

} // namespace sorvane
