#pragma once

#include "model/Records.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace sorvane {

// Turns a song into candidate video ids: the service's own server first, then the
// results page. Non-empty lists found are kept for the most recently asked-for songs; an
// empty one is not, so a song that failed to resolve while offline resolves once back online.
namespace VideoResolver {

// How many songs' lists are kept (far more than a listening history's replays reach).
constexpr int kCachedSongs = 1000;

using Done = std::function<void(const QStringList &ids)>;

// Cache, then server, then results page. Never fails: failure is an empty list.
void candidates(const Song &song, const QObject *owner, Done done);
void serverCandidates(const Song &song, const QObject *owner, Done done);
void scrapeCandidates(const Song &song, const QObject *owner, Done done);

// The results-page scan: first six distinct 11-character ids in page order.
QStringList scanVideoIds(QStringView page);
// True for exactly 11 characters of [A-Za-z0-9_-].
bool isValidVideoId(const QString &id);

// Tests only: forget every cached list; keep at most this many songs' lists.
void clearCache();
void setCacheLimit(int songs);

} // namespace VideoResolver
} // namespace sorvane
