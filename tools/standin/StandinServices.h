#pragma once

#include "FakeHttpServer.h"
#include "StandinBackend.h"
#include "StandinCatalogue.h"
#include "StandinFaults.h"
#include "StandinGoogle.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

namespace sorvane::standin {

// Every outside service the app talks to, served from one local HTTP server: the catalogue
// ("/search", "/lookup", artwork under "/art/"), the chart feed ("/api/v2/..."), artist
// metadata ("/ws/2/..."), lyrics ("/api/get", "/api/search"), the service's own server
// ("/api/config", "/api/youtube/candidates"), the video site ("/results", "/iframe_api",
// "/videoplayback/") and
// the hosted backend ("/auth/v1", "/rest/v1", "/storage/v1") and Google's sign-in ("/google/auth",
// "/google/token"). State lives in memory only.
class StandinServices : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kAnonKey = "standin-anon-key";
    // How long a video the catalogue does not know plays (the player script's default too).
    static constexpr double kDefaultVideoSeconds = 30;
    static constexpr const char *kGoogleClientId = "standin-client-id.apps.googleusercontent.com";

    // Listens on a free port at once; see listen() for a fixed one.
    explicit StandinServices(QObject *parent = nullptr);
    ~StandinServices() override;

    // Moves the server to the given port (0: any free port). False, with the reason, when
    // the port cannot be had; the server then does not listen at all.
    bool listen(quint16 port, QString *error);

    QString baseUrl() const;
    quint16 port() const;

    // The endpoints document that points the app at this server.
    QJsonObject endpointsJson() const;
    // Written whole or not at all.
    bool writeEndpoints(const QString &path, QString *error) const;

    // Called with "METHOD /path -> status" after each answer (no query: it may hold e-mails).
    void setRequestLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

    test::FakeHttpServer &server() { return *m_server; }
    StandinBackend &backend() { return m_backend; }
    // Also switched at run time: GET /standin/faults lists them, POST /standin/faults?SERVICE=KIND
    // sets them (the same assignments as the command line's --fault).
    StandinFaults &faults() { return m_faults; }
    // Carries out a revocation switched on for the backend (faults() only records it).
    void applyRevocation();
    // Gives the backend a listener who already has a profile and a library (StandinSeed):
    // mika@example.com, password "roadtrip42"; with `foreign`, the playlists also hold an
    // element this version of the app cannot decode. Seeding again replaces both rows (the
    // account and its sessions are kept). Answers what was put: {"email", "users", "libraries"}.
    // Also POST /standin/seed-listener, with ?foreign=1 for the undecodable element.
    QJsonObject seedListener(bool foreign);
    // The served player script's fault; also GET/POST /standin/player-fault?fault=KIND.
    StandinPlayerFault &playerFault() { return m_playerFault; }
    StandinGoogle &google() { return m_google; }
    const StandinCatalogue &catalogue() const { return m_catalogue; }
    // Every song (and its video) lasts this long, in seconds (at least 1).
    void setSongSeconds(int seconds);

private:
    using Handler = test::FakeHttpServer::Handler;
    void serve(const QByteArray &method, const QString &path, Handler handler, bool prefix = false);
    void installRoutes();
    test::FakeResponse artwork(const test::RecordedRequest &request);
    test::FakeResponse chart(const test::RecordedRequest &request);
    test::FakeResponse resultsPage(const test::RecordedRequest &request) const;
    test::FakeResponse playerScript() const;
    // A video's sound, "/videoplayback/<id>", for the player script's audio element.
    test::FakeResponse media(const test::RecordedRequest &request);
    QByteArray artworkFor(qint64 albumId, int size);
    void buildPlayerScript();

    test::FakeHttpServer *m_server;
    StandinCatalogue m_catalogue;
    StandinBackend m_backend;
    StandinFaults m_faults;
    StandinPlayerFault m_playerFault;
    StandinGoogle m_google;
    QHash<QString, QByteArray> m_artwork;   // "id/size" -> PNG
    QByteArray m_playerScript;
    QPair<QString, QByteArray> m_media;     // the last video's sound: id, WAV
    std::function<void(const QString &)> m_log;
};

} // namespace sorvane::standin
