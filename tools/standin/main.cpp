// Serves every outside service of the app on 127.0.0.1, so the app can run offline and
// end-to-end tests have something real to talk to.
#include "StandinServices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using sorvane::standin::StandinServices;

// Parses the options, configures the services in a fixed order, listens, prints the base URL and
// then runs the event loop; it exits with 2 for a bad argument and with 1 when listening or
// writing the endpoints file fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvane-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the services the app talks to."));
    parser.addHelpOption();
    // The default of 0 lets the system choose a free port; the chosen address reaches the caller
    // through the base URL printed at the end.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption endpointsOption(QStringLiteral("endpoints-out"),
                                             QStringLiteral("Write an endpoints file pointing the app here."),
                                             QStringLiteral("FILE"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("Make a service, or one backend table alone, fail (repeatable): SERVICE=KIND, SERVICE one of "
                       "all, %1, or a table: %2; KIND one of none, down, reset, slow[:MS], truncated, garbage, "
                       "wrong-types, rate-limited, portal, empty, and for backend revoked[:HOW], revoked-all[:HOW]. "
                       "A table's own fault wins over the backend's on that table.")
            .arg(sorvane::standin::StandinFaults::services().join(QStringLiteral(", ")),
                 sorvane::standin::StandinFaults::tables().join(QStringLiteral(", "))),
        QStringLiteral("SERVICE=KIND"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed-listener"),
        QStringLiteral("Give the backend a listener who already has a profile and a library: mika@example.com, "
                       "password roadtrip42 (see the README)."));
    const QCommandLineOption seedForeignOption(
        QStringLiteral("seed-listener-foreign"),
        QStringLiteral("As --seed-listener, with a third playlist written by another client that this version "
                       "of the app cannot decode."));
    const QCommandLineOption playerFaultOption(
        QStringLiteral("player-fault"),
        QStringLiteral("Make the served player page fail once a video has played for MS milliseconds (default 3000): "
                       "hang[:MS] spins its script for good, throw[:MS] breaks its player; none is the default."),
        QStringLiteral("KIND"));
    const QCommandLineOption songSecondsOption(QStringLiteral("song-seconds"),
                                    QStringLiteral("Make every song last N seconds (long listening runs)."),
                                    QStringLiteral("N"));
    parser.addOptions({portOption, endpointsOption, quietOption, faultOption, playerFaultOption, songSecondsOption,
                       seedOption, seedForeignOption});
    // On --help or an unknown option, QCommandLineParser::process prints a message and ends the
    // process before any service is built.
    parser.process(app);

    bool portOk = false;
    // toUInt fails on text and on negative numbers, and the upper bound matters because the later
    // quint16 cast would wrap, for example turning 70000 into 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "sorvane-standin: --port needs a number from 0 to 65535\n");
        return 2;
    }

    // Song length, faults and the player fault are all set on the services before they start
    // listening.
    StandinServices services;
    if (parser.isSet(songSecondsOption)) {
        bool ok = false;
        const int seconds = parser.value(songSecondsOption).toInt(&ok);
        if (!ok || seconds < 1 || seconds > 3600) {
            std::fprintf(stderr, "sorvane-standin: --song-seconds needs a number from 1 to 3600\n");
            return 2;
        }
        services.setSongSeconds(seconds);
    }
    // Each --fault is applied in the order given, and the first one that fails to parse ends the
    // run with code 2.
    for (const QString &fault : parser.values(faultOption)) {
        QString error;
        if (!services.faults().set(fault, &error)) {
            std::fprintf(stderr, "sorvane-standin: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (parser.isSet(playerFaultOption)) {
        QString error;
        if (!services.playerFault().set(parser.value(playerFaultOption), &error)) {
            std::fprintf(stderr, "sorvane-standin: %s\n", qPrintable(error));
            return 2;
        }
    }
    // This error string is reused for the endpoints file below.
    QString error;
    // Exit code 1 keeps failures at run time apart from bad arguments, which use 2.
    if (!services.listen(quint16(port), &error)) {
        std::fprintf(stderr, "sorvane-standin: %s\n", qPrintable(error));
        return 1;
    }
    // After listening: the library's artwork addresses name the port.
    if (parser.isSet(seedOption) || parser.isSet(seedForeignOption))
        services.seedListener(parser.isSet(seedForeignOption));
    // Writing this file after listen means that, with port 0, it can name the port that was
    // actually bound.
    if (parser.isSet(endpointsOption) && !services.writeEndpoints(parser.value(endpointsOption), &error)) {
        std::fprintf(stderr, "sorvane-standin: %s\n", qPrintable(error));
        return 1;
    }
    // Log lines go to stderr with a prefix, which leaves stdout holding only the base URL.
    if (!parser.isSet(quietOption))
        services.setRequestLog([](const QString &line) {
            std::fprintf(stderr, "[standin] %s\n", qPrintable(line));
        });

    // The fake server keeps a log of every request for tests; a long run has no use for it.
    QTimer trim;
    // Capturing by reference holds because both the timer and the services live until main
    // returns, and using the services as the context object disconnects the lambda if they are
    // destroyed.
    QObject::connect(&trim, &QTimer::timeout, &services, [&services] { services.server().clearRequests(); });
    // The log is cleared every 10 seconds.
    trim.start(10000);

    // Flushing right away lets a parent process that reads this pipe get the address without
    // waiting for the buffer to fill.
    std::printf("%s\n", qPrintable(services.baseUrl()));
    std::fflush(stdout);
    // From here on everything runs on Qt's event loop until the application quits.
    return app.exec();
}
