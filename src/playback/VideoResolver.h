#pragma once

#include "model/Records.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace sorvane {

// Turns a song into candidate video ids: the service's own server first, then the
// results page. Non-empty lists found are kept for the most recently asked-for songs; an
// empty one is not, so a song that failed to resolve while offline resolves once back online.
namespace VideoResolver {

// How many songs' lists are kept (far more than a listening history's replays reach).
constexpr int kCachedSongs = 1000;

// The ids found for a song. With none, `unreachable` tells "the video site could not be asked
// or read" (no answer, a timeout, an error status, a page that is not a results page) from a
// results page that holds no video: the first is an outage, the second a song without a
// playable source.
struct Candidates {
    QStringList ids;
    bool unreachable = false;

    Candidates() = default;
    Candidates(QStringList list) : ids(std::move(list)) {}
    Candidates(std::initializer_list<QString> list) : ids(list) {}
    static Candidates failed()
    {
        Candidates c;
        c.unreachable = true;
        return c;
    }
    bool operator==(const Candidates &) const = default;
};

using Done = std::function<void(const Candidates &found)>;

// Cache, then server, then results page. Never throws: failure is an empty list.
void candidates(const Song &song, const QObject *owner, Done done);
// The server's answer decides nothing about the site: it is never marked unreachable.
void serverCandidates(const Song &song, const QObject *owner, Done done);
void scrapeCandidates(const Song &song, const QObject *owner, Done done);

// The time limits of the two requests, so that a site that hangs is told within half a minute.
inline constexpr int kServerTimeoutMs = 10000;
inline constexpr int kResultsTimeoutMs = 20000;

// The results-page scan: first six distinct 11-character ids in page order.
QStringList scanVideoIds(QStringView page);
// True for exactly 11 characters of [A-Za-z0-9_-].
bool isValidVideoId(const QString &id);

// Tests only: forget every cached list; keep at most this many songs' lists.
void clearCache();
void setCacheLimit(int songs);

} // namespace VideoResolver
} // namespace sorvane
