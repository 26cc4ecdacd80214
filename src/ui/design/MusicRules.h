#pragma once

#include "SongFields.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The rules the music views draw by, for QML and for C++ callers.
class MusicRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "m:ss" for a length in whole seconds (minutes unpadded, no hours); "–:––" below 1 s.
    Q_INVOKABLE static QString durationText(qint64 seconds);
    Q_INVOKABLE static bool isVerifiedArtist(const QString &artist);

    // What a screen reader says for a song row: "title, artist", and for the player's current
    // song whether it plays (two songs of a list may share a title, never title and artist).
    Q_INVOKABLE static QString spokenSong(const QString &title, const QString &artist, bool isCurrent = false,
                                          bool isPlaying = false);

    // The initials an artist without a picture is drawn with.
    Q_INVOKABLE static QString initials(const QString &name);

    // The covers a playlist mosaic shows: of the first four songs, those that have one.
    static QList<QUrl> mosaicAddresses(const QList<SongFields> &songs);
    Q_INVOKABLE static QList<QUrl> mosaicAddresses(const QVariant &songs);

    // Artwork and avatars load over http(s) only; anything else draws the placeholder.
    Q_INVOKABLE static bool isLoadableImageUrl(const QUrl &url);
};

} // namespace sorvane
