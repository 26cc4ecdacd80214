#include "CommandLine.h"

#include "bundle_config.h"

#include "platform/urls/UrlDelivery.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

namespace sorvane {
namespace {

const QString kProgram = QStringLiteral("sorvane");

// The GUI library's and its X11 platform's options that take a value.
constexpr const char *kGuiValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "session", "style", "stylesheet", "dialogs", "fontengine",
    // X11: -geometry, -title and -icon are the -qwindow... ones under another name.
    "display", "geometry", "title", "icon", "name", "visual", "ncols", "fn", "font", "bg", "background", "fg",
    "foreground", "btn", "button", "im", "inputstyle"};

// The library reads "-geometry", "-title" and "-icon" only on X11; the -qwindow... names everywhere.
QString guiName(const QString &name)
{
    if (name == QLatin1String("geometry") || name == QLatin1String("title") || name == QLatin1String("icon"))
        return QStringLiteral("-qwindow") + name;
    return u'-' + name;
}

bool takesGuiValue(const QString &name)
{
    for (const char *option : kGuiValueOptions)
        if (name == QLatin1String(option))
            return true;
    return false;
}

// The command line as the GUI library reads it: its options with a value as two words under the
// name it reads on every platform ("--geometry=400x800" becomes "-qwindowgeometry" "400x800");
// everything else, from "--" on and the web engine's part, as given. `ours` parsed cleanly.
QStringList guiArgumentsFor(const QStringList &ours, const QStringList &engine)
{
    QStringList gui{ours.first()};
    for (qsizetype i = 1; i < ours.size(); ++i) {
        const QString &arg = ours[i];
        if (arg == QLatin1String("--")) {
            gui += ours.mid(i);
            break;
        }
        if (arg.size() < 2 || !arg.startsWith(u'-')) {
            gui += arg;
            continue;
        }
        QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const QString inlineValue = equals >= 0 ? name.mid(equals + 1) : QString();
        if (equals >= 0)
            name.truncate(equals);
        if (!takesGuiValue(name)) {
            gui += arg;
            continue;
        }
        gui += guiName(name);
        gui += equals >= 0 ? inlineValue : ours.value(++i);
    }
    return gui + engine;
}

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
        for (const char *name : kGuiValueOptions)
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
    QStringList engine;
    const qsizetype engineArgs = ours.indexOf(QStringLiteral("--webEngineArgs"));
    if (engineArgs >= 0) {
        engine = ours.mid(engineArgs);
        ours = ours.mid(0, engineArgs);
    }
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
    out.guiArguments = guiArgumentsFor(ours, engine);
    return out;
}

} // namespace sorvane
