/*
 * Plain value records for catalogue tracks, albums and artists, user playlists, mixes and the
 * signed-in profile. Each is a Q_GADGET, so its fields can be read by name through the meta-object
 * system while it stays an ordinary copyable struct. Optional fields are given to readers as an
 * empty URL or a null QVariant. Songs, albums, artists and playlists convert to and from JSON
 * objects. The templates below extend those conversions to arrays, either all at once or element
 * by element, and the hash overloads and metatype declarations let the records serve as hash keys
 * and QVariant contents.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace sorvane {

// One catalogue track. Identity is `id`; equality covers every field.
struct Song {
    // The CONSTANT properties expose each field by name without making Song a QObject; artworkURL,
    // artistId and collectionId are read through the accessors below rather than as the optionals
    // themselves.
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString artist MEMBER artist CONSTANT)
    Q_PROPERTY(QString album MEMBER album CONSTANT)
    Q_PROPERTY(QUrl artworkURL READ artworkUrlOrEmpty CONSTANT)
    Q_PROPERTY(qint64 duration MEMBER duration CONSTANT)
    Q_PROPERTY(QString genre MEMBER genre CONSTANT)
    Q_PROPERTY(QVariant artistId READ artistIdVariant CONSTANT)
    Q_PROPERTY(QVariant collectionId READ collectionIdVariant CONSTANT)
    Q_PROPERTY(bool isValid READ isValid CONSTANT)
public:
    QString id;
    QString title;
    QString artist;
    QString album;
    // Unset is kept apart from an empty URL here, although artworkUrlOrEmpty reports both as an
    // empty QUrl.
    std::optional<QUrl> artworkURL;
    qint64 duration = 0;
    QString genre;
    std::optional<qint64> artistId;
    std::optional<qint64> collectionId;

    // Defaulted comparison is member by member, so two songs with the same id but different titles
    // compare unequal.
    bool operator==(const Song &) const = default;

    QUrl artworkUrlOrEmpty() const { return artworkURL.value_or(QUrl()); }
    // An absent id becomes an invalid QVariant, while an id of 0 is a valid QVariant holding 0, so
    // readers can tell the two apart.
    QVariant artistIdVariant() const { return artistId ? QVariant::fromValue(*artistId) : QVariant(); }
    QVariant collectionIdVariant() const { return collectionId ? QVariant::fromValue(*collectionId) : QVariant(); }
    // Only the id is checked: a song with an id and every other field empty still counts as valid.
    bool isValid() const { return !id.isEmpty(); }

    QJsonObject toJson() const;
    static std::optional<Song> fromJson(const QJsonValue &value);
};

struct AlbumItem {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString artist MEMBER artist CONSTANT)
    Q_PROPERTY(QUrl artworkURL READ artworkUrlOrEmpty CONSTANT)
    Q_PROPERTY(QString year MEMBER year CONSTANT)
    Q_PROPERTY(qint64 trackCount MEMBER trackCount CONSTANT)
    Q_PROPERTY(QVariant artistId READ artistIdVariant CONSTANT)
public:
    qint64 id = 0;
    QString title;
    QString artist;
    std::optional<QUrl> artworkURL;
    QString year;
    qint64 trackCount = 0;
    std::optional<qint64> artistId;

    bool operator==(const AlbumItem &) const = default;

    QUrl artworkUrlOrEmpty() const { return artworkURL.value_or(QUrl()); }
    QVariant artistIdVariant() const { return artistId ? QVariant::fromValue(*artistId) : QVariant(); }

    QJsonObject toJson() const;
    static std::optional<AlbumItem> fromJson(const QJsonValue &value);
};

struct ArtistItem {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString genre MEMBER genre CONSTANT)
public:
    qint64 id = 0;
    QString name;
    QString genre;

    bool operator==(const ArtistItem &) const = default;

    QJsonObject toJson() const;
    static std::optional<ArtistItem> fromJson(const QJsonValue &value);
};

struct Playlist {
    Q_GADGET
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QList<sorvane::Song> songs MEMBER songs CONSTANT)
    Q_PROPERTY(bool isLikedSongs MEMBER isLikedSongs CONSTANT)
    Q_PROPERTY(QString summaryLine READ summaryLine CONSTANT)
public:
    // Each default-constructed Playlist draws a fresh random id, so two Playlists built the same
    // way compare unequal under the defaulted operator== until one id is copied over the other.
    QUuid id = QUuid::createUuid();
    QString name;
    QList<Song> songs;
    bool isLikedSongs = false;

    bool operator==(const Playlist &) const = default;

    // The upper-case 36-character form used in stored data.
    QString idText() const;
    // "Playlist · 3 songs · 1 hr 0 min"
    QString summaryLine() const;

    QJsonObject toJson() const;
    static std::optional<Playlist> fromJson(const QJsonValue &value);
};

struct Mix {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString searchTerm MEMBER searchTerm CONSTANT)
    Q_PROPERTY(QString numeral MEMBER numeral CONSTANT)
public:
    QString title;
    QString subtitle;
    QString searchTerm;
    QString numeral;

    bool operator==(const Mix &) const = default;
};

// The signed-in listener's public profile; all empty while nobody is signed in.
struct UserProfile {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString bio MEMBER bio)
    Q_PROPERTY(QString avatarURL MEMBER avatarURL)
public:
    QString name;
    QString email;
    QString username;
    QString bio;
    QString avatarURL;

    // True only when all five fields are empty; a profile with just a bio set is not empty.
    bool isEmpty() const
    {
        return name.isEmpty() && email.isEmpty() && username.isEmpty() && bio.isEmpty() && avatarURL.isEmpty();
    }
};

// Up to two initials of a name split at plain spaces, upper-cased: "first second third" gives "FS".
QString initials(const QString &name);

// Lists of records in their coded forms. Reading fails whole when any element is unreadable;
// readEach keeps every readable element and reports how many were dropped.
template <typename T>
QJsonArray toJsonArray(const QList<T> &items)
{
    QJsonArray array;
    // Order is kept: element i of the array is the JSON form of items[i], and an empty list gives
    // an empty array.
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

template <typename T>
std::optional<QList<T>> fromJsonArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto item = T::fromJson(element);
        // For [a, bad, c] the loop stops at the second element and returns nullopt, discarding a,
        // which was already read.
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return out;
}

template <typename T>
std::optional<QList<T>> readEach(const QJsonValue &value, int *dropped)
{
    // Zeroed before the array check, so a non-array input reports 0 dropped along with nullopt; a
    // null pointer skips the count.
    if (dropped)
        *dropped = 0;
    if (!value.isArray())
        return std::nullopt;
    QList<T> out;
    // For [a, bad, c] this yields [a, c] and leaves *dropped at 1; an empty array yields an empty
    // list rather than nullopt.
    for (const QJsonValue &element : value.toArray()) {
        if (auto item = T::fromJson(element))
            out.append(std::move(*item));
        else if (dropped)
            ++*dropped;
    }
    return out;
}

// These overloads let the records serve as QHash and QSet keys; UserProfile has none.
size_t qHash(const Song &song, size_t seed = 0);
size_t qHash(const AlbumItem &album, size_t seed = 0);
size_t qHash(const ArtistItem &artist, size_t seed = 0);
size_t qHash(const Playlist &playlist, size_t seed = 0);
size_t qHash(const Mix &mix, size_t seed = 0);

} // namespace sorvane

// These declarations let each record, UserProfile included, be wrapped in a QVariant.
Q_DECLARE_METATYPE(sorvane::Song)
Q_DECLARE_METATYPE(sorvane::AlbumItem)
Q_DECLARE_METATYPE(sorvane::ArtistItem)
Q_DECLARE_METATYPE(sorvane::Playlist)
Q_DECLARE_METATYPE(sorvane::Mix)
Q_DECLARE_METATYPE(sorvane::UserProfile)
