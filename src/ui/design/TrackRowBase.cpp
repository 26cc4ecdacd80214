/*
 * Implements the track row's derived state. setSong parses the song into fields and the verified
 * flag, and the getters turn those and the row's flags into display values. menuFor builds the
 * long-press menu, which menuItems hands to QML as maps.
 */
#include "TrackRowBase.h"

#include "MusicRules.h"
#include "ShareSheet.h"
#include "VerifiedArtists.h"

namespace sorvane {

QVariantMap TrackRowAttached::shareLabel()
{
    return {{QStringLiteral("text"), QStringLiteral("Share")},
            {QStringLiteral("symbol"), QStringLiteral("square.and.arrow.up")}};
}

TrackRowBase::TrackRowBase(QQuickItem *parent)
    : QQuickItem(parent)
{
}

TrackRowAttached *TrackRowBase::qmlAttachedProperties(QObject *object)
{
    // One attached object is made per object that uses TrackRow.*, parented to that object.
    return new TrackRowAttached(object);
}

QList<TrackRowBase::MenuItem> TrackRowBase::menuFor(bool hasToggleLiked, bool isLiked, bool hasAddToQueue,
                                                    bool isDownloaded)
{
    QList<MenuItem> items;
    if (hasToggleLiked) {
        items.append(isLiked ? MenuItem{"toggleLiked", "Remove from Liked", "heart.fill"}
                             : MenuItem{"toggleLiked", "Add to Liked", "heart"});
    }
    if (hasAddToQueue)
        items.append({"addToQueue", "Add to queue", "text.line.last.and.arrowtriangle.forward"});
    // The download item is always present and switches between its two forms.
    items.append(isDownloaded ? MenuItem{"removeDownload", "Delete Download", "arrow.down.circle.fill"}
                              : MenuItem{"addDownload", "Download", "arrow.down.circle"});
    // Share text and symbol come from the attached label, so the menu and TrackRow.shareLabel
    // agree.
    const QVariantMap label = TrackRowAttached::shareLabel();
    items.append({"share", label.value("text").toString(), label.value("symbol").toString()});
    return items;
}

QVariantList TrackRowBase::menuItems(bool hasToggleLiked, bool hasAddToQueue, bool isDownloaded) const
{
    QVariantList out;
    // The liked state comes from the row itself, not from the caller.
    for (const MenuItem &item : menuFor(hasToggleLiked, m_isLiked, hasAddToQueue, isDownloaded)) {
        out.append(QVariantMap{{QStringLiteral("action"), item.action},
                               {QStringLiteral("text"), item.text},
                               {QStringLiteral("symbol"), item.symbol}});
    }
    return out;
}

void TrackRowBase::share() const
{
    ShareSheet::shared().shareSong(m_fields.id, m_fields.title, m_fields.artist);
}

void TrackRowBase::setSong(const QVariant &song)
{
    m_song = song;
    // A song that does not parse leaves every field empty rather than keeping the previous song's
    // fields.
    m_fields = SongFields::from(song).value_or(SongFields{});
    m_verified = isVerifiedArtist(m_fields.artist);
    // Emitted on every assignment, even of the same song.
    emit songChanged();
}

void TrackRowBase::setTrailing(TrailingStyle trailing)
{
    if (m_trailing == trailing)
        return;
    m_trailing = trailing;
    emit stateChanged();
}

void TrackRowBase::setNumber(const QVariant &number)
{
    if (m_number == number)
        return;
    m_number = number;
    emit stateChanged();
}

void TrackRowBase::setIsActive(bool value)
{
    if (m_isActive == value)
        return;
    m_isActive = value;
    emit stateChanged();
}

void TrackRowBase::setIsPlaying(bool value)
{
    if (m_isPlaying == value)
        return;
    m_isPlaying = value;
    emit stateChanged();
}

void TrackRowBase::setIsLiked(bool value)
{
    if (m_isLiked == value)
        return;
    m_isLiked = value;
    emit stateChanged();
}

QString TrackRowBase::durationText() const
{
    return MusicRules::durationText(m_fields.duration);
}

bool TrackRowBase::hasNumber() const
{
    bool ok = false;
    // toLongLong accepts numeric text such as "12" but not "abc" or an empty variant.
    m_number.toLongLong(&ok);
    return m_number.isValid() && !m_number.isNull() && ok;
}

QString TrackRowBase::numberText() const
{
    // Gives empty text when there is no number, e.g. for a null or non-numeric value.
    return hasNumber() ? QString::number(m_number.toLongLong()) : QString();
}

} // namespace sorvane
