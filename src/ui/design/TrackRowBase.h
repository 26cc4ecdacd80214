/*
 * Declares the C++ state behind a track row and the attached object behind TrackRow.shareLabel.
 * Properties read from the song share songChanged. The trailing style, number and flags share
 * stateChanged, so a change to any of them re-reads every state-derived property, such as
 * showsEqualizer and numberText. The long-press menu is built as plain MenuItem values and turned
 * into maps for QML.
 */
#pragma once

#include "SongFields.h"

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// TrackRow.shareLabel: the label of every share item ("Share", "square.and.arrow.up").
class TrackRowAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantMap shareLabel READ shareLabel CONSTANT)
public:
    using QObject::QObject;
    // Static so that menuFor can read the same label without an attached instance.
    static QVariantMap shareLabel();
};

// What a track row shows, worked out from its fields; TrackRow.qml draws it.
class TrackRowBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(sorvane::TrackRowAttached)
    Q_PROPERTY(QVariant song READ song WRITE setSong NOTIFY songChanged)
    Q_PROPERTY(sorvane::TrackRowBase::TrailingStyle trailing READ trailing WRITE setTrailing NOTIFY stateChanged)
    Q_PROPERTY(QVariant number READ number WRITE setNumber NOTIFY stateChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying WRITE setIsPlaying NOTIFY stateChanged)
    Q_PROPERTY(bool isLiked READ isLiked WRITE setIsLiked NOTIFY stateChanged)
    Q_PROPERTY(QString songId READ songId NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QUrl artworkURL READ artworkURL NOTIFY songChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY songChanged)
    Q_PROPERTY(bool artistVerified READ artistVerified NOTIFY songChanged)
    Q_PROPERTY(bool hasNumber READ hasNumber NOTIFY stateChanged)
    Q_PROPERTY(QString numberText READ numberText NOTIFY stateChanged)
    Q_PROPERTY(bool showsEqualizer READ showsEqualizer NOTIFY stateChanged)
    Q_PROPERTY(bool showsDuration READ showsDuration NOTIFY stateChanged)

public:
    // None hides the duration; the equalizer still shows when the row is active and playing.
    enum TrailingStyle { Duration, None };
    Q_ENUM(TrailingStyle)

    struct MenuItem {
        QString action;   // "toggleLiked", "addToQueue", "addDownload", "removeDownload", "share"
        QString text;
        QString symbol;
        // Member-wise comparison lets whole menu lists be compared with ==.
        bool operator==(const MenuItem &) const = default;
    };
    // The long-press menu, in its order.
    static QList<MenuItem> menuFor(bool hasToggleLiked, bool isLiked, bool hasAddToQueue, bool isDownloaded);

    explicit TrackRowBase(QQuickItem *parent = nullptr);
    // QML calls this to make TrackRow's attached object for an item.
    static TrackRowAttached *qmlAttachedProperties(QObject *object);

    QVariant song() const { return m_song; }
    void setSong(const QVariant &song);
    TrailingStyle trailing() const { return m_trailing; }
    void setTrailing(TrailingStyle trailing);
    QVariant number() const { return m_number; }
    void setNumber(const QVariant &number);
    bool isActive() const { return m_isActive; }
    void setIsActive(bool value);
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool value);
    bool isLiked() const { return m_isLiked; }
    void setIsLiked(bool value);

    QString songId() const { return m_fields.id; }
    QString title() const { return m_fields.title; }
    QString artist() const { return m_fields.artist; }
    // An empty URL when the song has no artwork.
    QUrl artworkURL() const { return m_fields.artworkURL.value_or(QUrl()); }
    QString durationText() const;
    bool artistVerified() const { return m_verified; }
    bool hasNumber() const;
    QString numberText() const;
    // Active alone is not enough: a paused active row falls back to the duration.
    bool showsEqualizer() const { return m_isActive && m_isPlaying; }
    // Active and playing with Duration gives false; inactive with Duration gives true; None always
    // gives false.
    bool showsDuration() const { return !showsEqualizer() && m_trailing == Duration; }

    // [{action, text, symbol}] for the menu the row opens now.
    Q_INVOKABLE QVariantList menuItems(bool hasToggleLiked, bool hasAddToQueue, bool isDownloaded) const;
    // Opens the share sheet for the row's song.
    Q_INVOKABLE void share() const;

signals:
    // Covers song, songId, title, artist, artworkURL, durationText and artistVerified.
    void songChanged();
    void stateChanged();

private:
    // The value exactly as QML assigned it, returned unchanged by song().
    QVariant m_song;
    // Parsed from m_song in setSong; empty when parsing fails.
    SongFields m_fields;
    // Cached in setSong so that artistVerified does no lookup.
    bool m_verified = false;
    TrailingStyle m_trailing = Duration;
    // A variant so QML can pass a number, numeric text or nothing; hasNumber decides whether it
    // counts.
    QVariant m_number;
    bool m_isActive = false;
    bool m_isPlaying = false;
    bool m_isLiked = false;
};

} // namespace sorvane
