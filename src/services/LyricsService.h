#pragma once

#include "model/Records.h"
#include "platform/http/Http.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sorvane {

// One timed line of lyrics. Identity is `id`, the running number within one parsed text.
struct LyricLine {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(double time MEMBER time CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
public:
    qint64 id = 0;
    double time = 0;   // seconds from the start of the song
    QString text;      // trimmed; may be empty

    bool operator==(const LyricLine &) const = default;
};

// Synced lines (non-empty, sorted by time), plain text, or both; never neither.
struct LyricsResult {
    std::optional<QList<LyricLine>> synced;
    std::optional<QString> plain;

    bool operator==(const LyricsResult &) const = default;
};

// What a look-up gave: the lyrics, or none. `failed` tells "the service could not be reached
// or read" (no answer, a timeout, a body that is not what it sends) from the service's own
// answer that it has no lyrics for the song; `result` is then empty.
struct LyricsLookup {
    std::optional<LyricsResult> result;
    bool failed = false;

    bool operator==(const LyricsLookup &) const = default;
};

// The lyrics of one song from the public lyrics service: "get" first, "search" only when get
// fails. Keeps nothing, logs nothing, never throws: every failure ends in no lyrics, marked
// as failed when the service itself did not answer. Completions run on the owner's thread and
// are dropped when the owner is destroyed.
class LyricsService final {
public:
    // The part of one track record that is read.
    struct LRCLibTrack {
        std::optional<QString> syncedLyrics;
        std::optional<QString> plainLyrics;

        bool operator==(const LRCLibTrack &) const = default;
        static std::optional<LRCLibTrack> fromJson(const QJsonValue &value);
    };

    using Done = std::function<void(const LyricsLookup &)>;
    using TrackDone = std::function<void(const std::optional<LRCLibTrack> &)>;
    using TracksDone = std::function<void(const std::optional<QList<LRCLibTrack>> &)>;

    static void fetch(const Song &song, const QObject *owner, Done done);
    static void getTrack(const QString &path, const QList<http::QueryItem> &query, const QObject *owner, TrackDone done);
    static void searchTracks(const QString &path, const QList<http::QueryItem> &query, const QObject *owner,
                             TracksDone done);

    // GET <lyrics base>/api/<path>?<query>, with the request time limit and the app's
    // User-Agent; nothing when the text does not form an address.
    static std::optional<http::Request> makeRequest(const QString &path, const QList<http::QueryItem> &query);
    // Each of the two requests may take this long, so a look-up ends within twice it: a
    // service that hangs is told as one that is down, not after minutes of spinner.
    static constexpr int kDefaultTimeoutMs = 10000;
    // Tests only: another time limit (0 restores the default).
    static void setTimeoutMs(int ms);
    static QByteArray userAgent();

    // LRC text to lines sorted by time (stable). Lines end at LF, CR LF or a lone CR.
    static QList<LyricLine> parseLRC(const QString &text);
    static std::optional<LyricsResult> choose(const LRCLibTrack &track);

    LyricsService() = delete;
};

} // namespace sorvane

Q_DECLARE_METATYPE(sorvane::LyricLine)
