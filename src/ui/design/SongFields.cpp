/*
 * Turns whatever QML passes for a song into SongFields. A QJSValue is first unwrapped to a plain
 * variant; a Song record is then copied field by field, while a map or a QObject is read by the
 * five key names. listFrom walks a sequence and feeds each item through from, dropping any item it
 * cannot read.
 */
#include "SongFields.h"

#include "model/Records.h"

#include <QJSValue>
#include <QObject>
#include <QSequentialIterable>
#include <QVariantMap>

namespace sorvane {
namespace {
// Takes a QUrl as is, or anything convertible to text. An invalid variant and an empty string both
// give an empty URL, which is reported as absent, so callers never see an empty artwork URL.
std::optional<QUrl> artworkFrom(const QVariant &v)
{
    QUrl url;
    if (v.metaType() == QMetaType::fromType<QUrl>())
        url = v.toUrl();
    else if (v.canConvert<QString>())
        url = QUrl(v.toString());
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

QVariant unwrap(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}
} // namespace

std::optional<SongFields> SongFields::from(const QVariant &raw)
{
    const QVariant value = unwrap(raw);
    // This path never fails, and listFrom relies on that when it dereferences the result
    // unchecked.
    if (value.metaType() == QMetaType::fromType<Song>()) {
        const Song &s = *static_cast<const Song *>(value.constData());
        SongFields f{s.id, s.title, s.artist, std::nullopt, s.duration};
        if (s.artworkURL && !s.artworkURL->isEmpty())
            f.artworkURL = s.artworkURL;
        return f;
    }
    QVariantMap map;
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        map = value.toMap();
    } else if (QObject *obj = value.value<QObject *>()) {
        for (const char *key : {"id", "title", "artist", "artworkURL", "duration"})
            map.insert(QString::fromLatin1(key), obj->property(key));
    } else {
        return std::nullopt;
    }
    // Missing keys read as an empty string or zero rather than failing.
    SongFields f;
    f.id = map.value(QStringLiteral("id")).toString();
    f.title = map.value(QStringLiteral("title")).toString();
    f.artist = map.value(QStringLiteral("artist")).toString();
    f.artworkURL = artworkFrom(map.value(QStringLiteral("artworkURL")));
    f.duration = map.value(QStringLiteral("duration")).toLongLong();
    return f;
}

QList<SongFields> SongFields::listFrom(const QVariant &raw)
{
    const QVariant value = unwrap(raw);
    QList<SongFields> out;
    if (value.metaType() == QMetaType::fromType<QList<Song>>()) {
        for (const Song &s : value.value<QList<Song>>())
            out.append(*from(QVariant::fromValue(s)));
        return out;
    }
    // A string is refused outright, so text yields an empty list instead of being walked as a
    // sequence.
    if (!value.canConvert<QSequentialIterable>() || value.metaType() == QMetaType::fromType<QString>())
        return out;
    const QSequentialIterable items = value.value<QSequentialIterable>();
    for (const QVariant &item : items) {
        if (auto f = from(item))
            out.append(*f);
    }
    return out;
}

} // namespace sorvane
