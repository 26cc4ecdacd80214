// The command line is read before anything needs a display: the table of what each line asks
// for, what the GUI library is handed, and the built binary answering --help, --version and a
// wrong option with no display, and placing its window as any spelling of -geometry says.
#include "CommandLine.h"

#include "TestSupport.h"

#include "bundle_config.h"

#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

using namespace sorvane;

TEST(CommandLine, TableOfLines)
{
    using A = CommandLine::Action;
    struct Case {
        QStringList args;
        A action;
        int exitCode;
        QStringList urls;
    };
    const Case cases[] = {
        {{}, A::run, 0, {}},
        {{"sorvane"}, A::run, 0, {}},
        {{"sorvane", "--help"}, A::help, 0, {}},
        {{"sorvane", "-h"}, A::help, 0, {}},
        {{"sorvane", "--version"}, A::version, 0, {}},
        {{"sorvane", "-v"}, A::version, 0, {}},
        {{"sorvane", "--bogus"}, A::error, 2, {}},
        {{"sorvane", "-x"}, A::error, 2, {}},
        {{"sorvane", "--help=yes"}, A::error, 2, {}},
        {{"sorvane", "sorvane://song/11"}, A::run, 0, {"sorvane://song/11"}},
        {{"sorvane", "https://sorvane.app/song/11", "sorvane://song/12"}, A::run, 0,
         {"https://sorvane.app/song/11", "sorvane://song/12"}},
        // Not a link: nothing to open, still a start.
        {{"sorvane", "some-file.txt"}, A::run, 0, {}},
        // The GUI library's own options pass through, their values are not links.
        {{"sorvane", "-platform", "offscreen", "-plugin", "evdevtouch:/dev/input/event0", "sorvane://song/1"}, A::run, 0,
         {"sorvane://song/1"}},
        {{"sorvane", "--reverse"}, A::run, 0, {}},
        // Its X11 names take their values too, one dash or two, or with "=".
        {{"sorvane", "-geometry", "400x800", "sorvane://song/2"}, A::run, 0, {"sorvane://song/2"}},
        {{"sorvane", "-title", "x", "-display", ":1", "-name", "n", "-icon", "i.png"}, A::run, 0, {}},
        {{"sorvane", "--geometry=400x800+10+20", "-qwindowgeometry", "400x800", "-qwindowtitle", "t"}, A::run, 0, {}},
        {{"sorvane", "-fn", "Sans", "-font", "Sans", "-bg", "red", "-background", "red", "-fg", "blue",
          "-foreground", "blue", "-btn", "grey", "-button", "grey"},
         A::run, 0, {}},
        {{"sorvane", "-visual", "TrueColor", "-ncols", "16", "-im", "ibus", "-inputstyle", "root", "-session", "s1"},
         A::run, 0, {}},
        {{"sorvane", "-qmljsdebugger=port:1234", "-qmljsdebugger", "port:1235", "-platformtheme", "gtk3",
          "-platformpluginpath", "/p", "-qwindowicon", "i.png", "-style", "Basic", "-stylesheet", "s.qss"},
         A::run, 0, {}},
        {{"sorvane", "-reverse", "-nograb", "-dograb", "-sync", "-cmap", "-noxim", "-testability", "-widgetcount",
          "sorvane://song/3"},
         A::run, 0, {"sorvane://song/3"}},
        // A value the option needs is missing: as wrong as an unknown option.
        {{"sorvane", "-geometry"}, A::error, 2, {}},
        // Everything after --webEngineArgs is the web engine's.
        {{"sorvane", "--webEngineArgs", "--remote-debugging-port=9222"}, A::run, 0, {}},
        // After "--" a link that starts like an option is still a link.
        {{"sorvane", "--", "sorvane://song/5"}, A::run, 0, {"sorvane://song/5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = CommandLine::parse(c.args);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.exitCode, c.exitCode);
        EXPECT_EQ(line.urls, c.urls);
        if (c.action == A::error) {
            // One line, naming the program and the way to help.
            EXPECT_TRUE(line.output.startsWith("sorvane: ")) << line.output.toStdString();
            EXPECT_EQ(line.output.count('\n'), 1);
            EXPECT_TRUE(line.output.contains("--help"));
        }
    }
    EXPECT_EQ(CommandLine::parse({"sorvane", "--version"}).output, QStringLiteral("Sorvane " SORVANE_VERSION "\n"));
    const QString help = CommandLine::parse({"sorvane", "--help"}).output;
    EXPECT_TRUE(help.startsWith("Usage: sorvane [options] [link...]\n")) << help.toStdString();
    for (const char *qtOption : {"platform", "geometry", "display", "reverse"})
        EXPECT_FALSE(help.contains(qtOption)) << "the GUI library's options are not ours to document";
}

// The GUI library reads its options only as two words, and -geometry, -title and -icon only on
// X11: every spelling accepted above reaches it as the one it reads on every platform.
TEST(CommandLine, TheGuiLibraryGetsEveryAcceptedSpellingAsItReadsIt)
{
    struct Case {
        QStringList args;
        QStringList gui; // without the program's name
    };
    const QStringList geometry{"-qwindowgeometry", "400x800+10+20"};
    const Case cases[] = {
        {{"--geometry=400x800+10+20"}, geometry},
        {{"-geometry=400x800+10+20"}, geometry},
        {{"--geometry", "400x800+10+20"}, geometry},
        {{"-geometry", "400x800+10+20"}, geometry},
        {{"--qwindowgeometry=400x800+10+20"}, geometry},
        {{"-qwindowgeometry", "400x800+10+20"}, geometry},
        {{"--title=a=b", "-qwindowtitle=t", "-icon", "i.png", "--qwindowicon=j.png"},
         {"-qwindowtitle", "a=b", "-qwindowtitle", "t", "-qwindowicon", "i.png", "-qwindowicon", "j.png"}},
        {{"--display=:1", "-platform=offscreen", "-qmljsdebugger=port:1234,block", "--style=Basic", "-name=n"},
         {"-display", ":1", "-platform", "offscreen", "-qmljsdebugger", "port:1234,block", "-style", "Basic", "-name",
          "n"}},
        // A value is the next word even when it looks like an option.
        {{"-title", "--reverse"}, {"-qwindowtitle", "--reverse"}},
        // Switches, links and everything after "--" or --webEngineArgs go on as given.
        {{"--reverse", "https://sorvane.app/song/11?a=b", "--", "--geometry=1x1"},
         {"--reverse", "https://sorvane.app/song/11?a=b", "--", "--geometry=1x1"}},
        {{"--title=t", "--webEngineArgs", "--geometry=1x1", "--remote-debugging-port=9222"},
         {"-qwindowtitle", "t", "--webEngineArgs", "--geometry=1x1", "--remote-debugging-port=9222"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = CommandLine::parse(QStringList{"/usr/bin/sorvane"} + c.args);
        ASSERT_EQ(line.action, CommandLine::Action::run);
        EXPECT_EQ(line.guiArguments, QStringList{"/usr/bin/sorvane"} + c.gui);
    }
}

// The built app opens where the geometry option says, however it is spelt, also off X11; it
// saves that place when it quits.
TEST(CommandLine, TheAppOpensWhereEverySpellingOfGeometrySays)
{
    // Not the first place the app picks (centred, 390x844 where it fits). The option places the
    // frame, which is 2 pixels wide on the offscreen platform; the window saves its own place.
    const std::string place = "12,22,420,580";
    const QStringList spellings[] = {
        {"--geometry=420x580+10+20"},
        {"-geometry", "420x580+10+20"},
        {"-qwindowgeometry=420x580+10+20"},
    };
    const QString endpoints = test::tempRoot() + "/geometry-endpoints.json";
    ASSERT_TRUE(test::writeDeadEndpoints(endpoints));
    int run = 0;
    for (const QStringList &args : spellings) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const QString root = test::tempRoot() + QStringLiteral("/geometry-%1").arg(run++);
        ASSERT_TRUE(QDir().mkpath(root + "/config"));
        const QProcessEnvironment env = test::appRunEnvironment(root, endpoints);
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardErrorFile(root + "/app.log");
        app.start(SORVANE_APP_BINARY, args);
        ASSERT_TRUE(app.waitForFinished(120000));
        ASSERT_EQ(app.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(app.exitCode(), 0);

        SettingsStore saved(root + "/config/Sorvane/sorvane.ini");
        const QStringList keys = saved.keys("windowGeometry.");
        ASSERT_EQ(keys.size(), 1);
        EXPECT_EQ(saved.stringValue(keys.first()).value_or(QString()).toStdString(), place);
    }
}

// The manual page documents the same options as --help.
TEST(CommandLine, ManualPageListsTheHelpsOptions)
{
    QFile page(QStringLiteral(SORVANE_MANUAL_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << SORVANE_MANUAL_PAGE;
    const QString man = QString::fromUtf8(page.readAll()).remove(QStringLiteral("\\"));
    static const QRegularExpression option(QStringLiteral("(?:^|\\s)(-{1,2}[a-z][a-z-]*)"));
    QStringList helpOptions, manOptions;
    for (auto it = option.globalMatch(CommandLine::helpText()); it.hasNext();)
        helpOptions.append(it.next().captured(1));
    for (auto it = option.globalMatch(man); it.hasNext();)
        manOptions.append(it.next().captured(1));
    helpOptions.removeDuplicates();
    manOptions.removeDuplicates();
    helpOptions.sort();
    manOptions.sort();
    EXPECT_EQ(manOptions, helpOptions);
    EXPECT_TRUE(man.contains(QStringLiteral(SORVANE_VERSION)));
}

// The built app, with no display to connect to: --help, --version and a wrong option answer, and
// a start fails as the manual page says (status 1, one line), also when the platform is unknown.
TEST(CommandLine, TheBinaryAnswersWithoutADisplay)
{
    struct Case {
        QStringList args;
        int exitCode;
        QString stdoutStart;
        bool stderrLine;
        const char *platform = "xcb"; // the platform that needs a display
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: sorvane", false},
        {{"--version"}, 0, "Sorvane " SORVANE_VERSION "\n", false},
        {{"--bogus", "sorvane://song/1"}, 2, "", true},
        // Nothing to draw on: one plain line instead of the GUI library's abort.
        {{}, 1, "", true},
        {{"-geometry", "400x800", "-title", "x"}, 1, "", true},
        {{}, 1, "", true, "no-such-platform"},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (const Case &c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " on " + c.platform).toStdString());
        env.insert("QT_QPA_PLATFORM", c.platform);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(SORVANE_APP_BINARY, c.args);
        ASSERT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        const QString err = QString::fromUtf8(app.readAllStandardError());
        if (c.stdoutStart.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        else
            EXPECT_TRUE(out.startsWith(c.stdoutStart)) << out.toStdString();
        if (c.stderrLine)
            EXPECT_TRUE(err.startsWith("sorvane: ") && err.count('\n') == 1) << err.toStdString();
        else
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
}

// A start that finds no display opens no store: a damaged settings file and account store stay
// as they are, so the next start, the one that shows a window, moves them aside and says so.
TEST(CommandLine, AStartWithoutADisplayLeavesDamagedStoresToTheNextStart)
{
    const QString root = test::tempRoot() + "/no-display-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString settings = root + "/config/Sorvane/sorvane.ini";
    const QString accounts = root + "/data/Sorvane/accounts.sqlite";
    const QByteArray damaged(4096, '\x5a'); // no line of settings, and no database
    for (const QString &path : {settings, accounts}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    const QString endpoints = root + "/endpoints.json";
    ASSERT_TRUE(test::writeDeadEndpoints(endpoints));
    QProcessEnvironment env = test::appRunEnvironment(root, endpoints);
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    const auto start = [&](const char *platform) {
        env.insert("QT_QPA_PLATFORM", platform);
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardErrorFile(root + "/app-" + platform + ".log");
        app.start(SORVANE_APP_BINARY, {});
        return app.waitForFinished(120000) && app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    };
    const auto asideOf = [](const QString &path) {
        return QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + ".damaged-*"});
    };

    ASSERT_EQ(start("xcb"), 1);
    for (const QString &path : {settings, accounts}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), damaged) << path.toStdString();
        EXPECT_TRUE(asideOf(path).isEmpty()) << path.toStdString();
    }

    ASSERT_EQ(start("offscreen"), 0);
    for (const QString &path : {settings, accounts})
        EXPECT_EQ(asideOf(path).size(), 1) << path.toStdString();
}
