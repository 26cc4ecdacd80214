/*
 * Tests how the backend's user and library rows are read into UserRow and LibraryRow, and how they
 * are written back. Values of an unexpected kind fall back to a default and are listed in
 * unreadable. Library elements that cannot be decoded are kept in foreign, keyed by column or by a
 * per-playlist songs key. The writer takes those back, so a read followed by a write returns them
 * unchanged. The last test checks the storage object name built for a profile picture.
 */
#include "services/BackendRows.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <limits>

using namespace sorvane;

namespace {

QJsonObject objectFrom(const char *text) { return QJsonDocument::fromJson(text).object(); }

TEST(UserRowReading, Streak)
{
    // Whole numbers and signed decimal strings within the qint64 range are read. Anything else
    // gives 0, including one past the maximum, fractions, blanks, a bare sign, booleans and null.
    const std::pair<const char *, qint64> cases[] = {
        {R"({"streak":12})", 12},
        {R"({"streak":12.0})", 12},
        {R"({"streak":"12"})", 12},
        {R"({"streak":"+7"})", 7},
        {R"({"streak":"-3"})", -3},
        {R"({"streak":"9223372036854775807"})", std::numeric_limits<qint64>::max()},
        {R"({"streak":"-9223372036854775808"})", std::numeric_limits<qint64>::min()},
        {R"({"streak":"9223372036854775808"})", 0},
        {R"({"streak":12.5})", 0},
        {R"({"streak":"12.5"})", 0},
        {R"({"streak":"twelve"})", 0},
        {R"({"streak":" 12"})", 0},
        {R"({"streak":"+"})", 0},
        {R"({"streak":""})", 0},
        {R"({"streak":true})", 0},
        {R"({"streak":null})", 0},
        {"{}", 0},
    };
    for (const auto &[row, streak] : cases)
        EXPECT_EQ(UserRow::fromRow(objectFrom(row)).streak, streak) << row;
}

TEST(UserRowReading, LastListenedAndTexts)
{
    const auto epoch = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); };
    // last_listened is read as seconds since the epoch and may carry a fraction: 1714564800.25 s
    // gives 1714564800250 ms. Zero, negatives, strings and values far out of range give no date.
    const std::pair<const char *, std::optional<QDateTime>> cases[] = {
        {R"({"last_listened":1714564800.25})", epoch(1714564800250)},
        {R"({"last_listened":1})", epoch(1000)},
        {R"({"last_listened":0})", std::nullopt},
        {R"({"last_listened":-5})", std::nullopt},
        {R"({"last_listened":"1714564800"})", std::nullopt},
        {R"({"last_listened":1e300})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto &[row, date] : cases)
        EXPECT_EQ(UserRow::fromRow(objectFrom(row)).lastListened, date) << row;

    const UserRow full = UserRow::fromRow(
        objectFrom(R"({"email":"a@x.com","name":"Ann","username":"ann","bio":"Hi","avatar_url":"https://p/a.jpg"})"));
    EXPECT_EQ(full, (UserRow{"Ann", "ann", "Hi", 0, std::nullopt, "https://p/a.jpg"}));
    // A value of a kind this version does not read gives the default and is named, so that
    // nothing takes the default for the backend's value; null and missing are the default.
    const UserRow mistyped = UserRow::fromRow(
        objectFrom(R"({"name":1,"username":null,"bio":[],"avatar_url":{},"streak":"many","last_listened":"today"})"));
    // Null username and the missing email give defaults without being named. Every mistyped column
    // is listed in unreadable.
    EXPECT_EQ(mistyped, (UserRow{"", "", "", 0, std::nullopt, "", {"name", "bio", "avatar_url", "streak", "last_listened"}}));
    // A readable streak string and a null date leave unreadable empty.
    EXPECT_TRUE(UserRow::fromRow(objectFrom(R"({"streak":"12","last_listened":null})")).unreadable.isEmpty());
}

TEST(LibraryRowReading, UnreadableColumnsAreAbsentNotEmpty)
{
    const QString songs = R"([{"id":"1","title":"T","artist":"A","album":"Al","duration":100,"genre":"Pop"}])";
    const QString albums = R"([{"id":7,"title":"LP","artist":"A","year":"1999","trackCount":10}])";
    const QString artists = R"([{"id":3,"name":"A","genre":"Pop"}])";
    // Every list column is stored as JSON text inside the row, not as nested JSON.
    const QJsonObject good{{"email", "a@x.com"}, {"recently_played", songs}, {"playlists", "[]"},
                           {"saved_albums", albums}, {"followed_artists", artists}};
    const LibraryRow read = LibraryRow::fromRow(good);
    ASSERT_TRUE(read.recentlyPlayed && read.playlists && read.savedAlbums && read.followedArtists);
    EXPECT_EQ(read.recentlyPlayed->value(0).id, "1");
    EXPECT_TRUE(read.playlists->isEmpty());
    EXPECT_EQ(read.savedAlbums->value(0).id, 7);
    EXPECT_EQ(read.followedArtists->value(0).name, "A");

    // Each form of the "playlists" column: what is read, whether the column is named
    // unreadable, and what is kept of elements this version cannot decode. The other
    // columns are read whatever the playlists column holds.
    const QJsonObject foreignElement{{"id", "not-a-uuid"}, {"name", "P"}, {"songs", QJsonArray{}}, {"isLikedSongs", false}};
    const QString okPlaylist = R"({"id":"5B0E7B0C-8D4B-4B8A-9C8E-0F4D8F9E1A2B","name":"Road","songs":[],"isLikedSongs":false})";
    struct Case {
        QJsonValue column;
        std::optional<qsizetype> playlists; // how many read; absent: the column is absent
        bool unreadable;
        QJsonArray foreign;
    };
    // A column that cannot be read becomes absent and is named unreadable, while null or missing
    // stays absent silently. In a readable list, elements that fail to decode are dropped from
    // playlists and kept in foreign: the mixed list reads one playlist and keeps the element whose
    // id is not a UUID.
    const Case cases[] = {
        {QJsonArray{}, std::nullopt, true, {}},                    // nested JSON instead of text
        {QString("not json"), std::nullopt, true, {}},
        {QString(R"({"id":"x"})"), std::nullopt, true, {}},        // not a list
        {7, std::nullopt, true, {}},
        {QJsonValue(QJsonValue::Null), std::nullopt, false, {}},
        {QJsonValue(QJsonValue::Undefined), std::nullopt, false, {}}, // missing
        {QString("[" + okPlaylist + "," + QJsonDocument(foreignElement).toJson(QJsonDocument::Compact) + "]"), 1,
         false, QJsonArray{foreignElement}},
        {QString(R"([1,"two"])"), 0, false, QJsonArray{1, "two"}},
    };
    for (const Case &c : cases) {
        QJsonObject row = good;
        if (c.column.isUndefined())
            row.remove("playlists");
        else
            row.insert("playlists", c.column);
        SCOPED_TRACE(QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString());
        const LibraryRow r = LibraryRow::fromRow(row);
        // Compares an absent column as nullopt and a present one by its size.
        EXPECT_EQ(r.playlists ? std::optional(r.playlists->size()) : std::nullopt, c.playlists);
        EXPECT_EQ(r.unreadable.contains("playlists"), c.unreadable);
        EXPECT_EQ(r.foreign.value("playlists"), c.foreign);
        // The other columns must read as in the good row whatever the playlists column held.
        EXPECT_EQ(r.recentlyPlayed, read.recentlyPlayed);
        EXPECT_EQ(r.savedAlbums, read.savedAlbums);
        EXPECT_EQ(r.followedArtists, read.followedArtists);
    }
}

// What another version wrote and this one cannot decode goes back as it came.
TEST(LibraryRowReading, ElementsThisVersionCannotDecodeAreWrittenBack)
{
    const QJsonObject other{{"id", "8C1F7E52-3D2A-4E6B-9A0F-5B7C3D2E1F00"}, {"name", "Shared"},
                            {"songs", "see the other app"}, {"isLikedSongs", false}};
    Playlist mine;
    mine.name = "Mine";
    const QJsonObject written =
        backend::librariesRow("a@x.com", {}, {mine}, {}, {}, {{"playlists", QJsonArray{other}}});
    const LibraryRow again = LibraryRow::fromRow(written);
    EXPECT_EQ(again.playlists, QList<Playlist>{mine});
    EXPECT_EQ(again.foreign.value("playlists"), QJsonArray{other});
    // Only the playlists key is kept in foreign after the round trip.
    EXPECT_EQ(again.foreign.size(), 1);
}

// A playlist one of whose songs another version wrote keeps its place and the songs that
// decode; the other song goes back inside it, after its own, and nowhere else.
TEST(LibraryRowReading, APlaylistWithASongThisVersionCannotDecodeIsStillThePlaylist)
{
    Playlist liked;
    liked.name = "Liked songs";
    liked.isLikedSongs = true;
    Song good;
    good.id = "1";
    good.title = "Good";
    liked.songs = {good};
    Playlist after;
    after.name = "After";
    const QJsonObject odd{{"id", 7}, {"title", "Odd"}};
    QJsonObject likedJson = liked.toJson();
    likedJson.insert("songs", QJsonArray{good.toJson(), odd});
    const QJsonArray column{likedJson, after.toJson()};
    const QJsonObject row{{"playlists", QString::fromUtf8(QJsonDocument(column).toJson(QJsonDocument::Compact))}};

    const LibraryRow read = LibraryRow::fromRow(row);
    EXPECT_EQ(read.playlists, (QList<Playlist>{liked, after}));
    EXPECT_FALSE(read.foreign.contains("playlists"));
    // The undecodable song is kept under a key built from the playlist's id, not under the column
    // name. On writing it goes back into that playlist only.
    const QString key = LibraryRow::songsKey(liked.idText());
    EXPECT_EQ(read.foreign.value(key), QJsonArray{odd});

    const QJsonObject written = backend::librariesRow("a@x.com", {}, *read.playlists, {}, {}, read.foreign);
    const QJsonArray back = QJsonDocument::fromJson(written.value("playlists").toString().toUtf8()).array();
    ASSERT_EQ(back.size(), 2);
    // The kept song is appended after the playlist's own songs.
    EXPECT_EQ(back[0].toObject().value("songs").toArray(), (QJsonArray{good.toJson(), odd}));
    const LibraryRow again = LibraryRow::fromRow(written);
    EXPECT_EQ(again.playlists, read.playlists);
    EXPECT_EQ(again.foreign, read.foreign);
}

TEST(RowWriting, ColumnsAndTheirForms)
{
    UserRow profile{"Ann", "ann", "Hi", 5, std::nullopt, ""};
    const QJsonObject without = backend::usersRow("a@x.com", profile);
    // A missing last_listened is written as 0, and an empty avatar as an empty string.
    EXPECT_EQ(without, (QJsonObject{{"email", "a@x.com"}, {"name", "Ann"}, {"username", "ann"}, {"bio", "Hi"},
                                    {"streak", 5}, {"last_listened", 0}, {"avatar_url", ""}}));
    // Checks that the zero appears as a bare 0 followed by the next key in the compact text.
    EXPECT_TRUE(QJsonDocument(without).toJson(QJsonDocument::Compact).contains(R"("last_listened":0,)"));
    profile.lastListened = QDateTime::fromMSecsSinceEpoch(1714564800250, Qt::UTC);
    // Milliseconds go back to fractional seconds: 1714564800250 ms becomes 1714564800.25.
    EXPECT_EQ(backend::usersRow("a@x.com", profile).value("last_listened").toDouble(), 1714564800.25);

    Song s;
    s.id = "1";
    s.title = "AC/DC";
    s.artworkURL = QUrl("https://img/x.jpg");
    const QJsonObject library = backend::librariesRow("a@x.com", {s}, {}, {}, {});
    // The written row has exactly these five keys. A list column with nothing in it is written as
    // the text [].
    EXPECT_EQ(library.keys(), (QStringList{"email", "followed_artists", "playlists", "recently_played", "saved_albums"}));
    const QString text = library.value("recently_played").toString();
    // The stored JSON text escapes each forward slash as \/. Reading it back still restores the
    // same song.
    EXPECT_TRUE(text.contains(R"("AC\/DC")") && text.contains(R"(https:\/\/img\/x.jpg)")) << text.toStdString();
    EXPECT_EQ(library.value("playlists"), "[]");
    EXPECT_EQ(LibraryRow::fromRow(library).recentlyPlayed, QList<Song>{s});
}

TEST(AvatarName, ReadablePrefixAndAddressHash)
{
    const std::pair<const char *, const char *> prefixes[] = {
        {"ann@x.com", "ann_x_com"},
        {"A.b+c@X.com", "__b_c___com"},
        {"\xF0\x9F\x8E\xB5@x.com", "__x_com"},   // one "_" per code point
    };
    // The name is the readable prefix, a dash and eight hex digits, followed by .jpg.
    const QRegularExpression shape("^([a-z0-9_]+)-([0-9a-f]{8})\\.jpg$");
    for (const auto &[email, prefix] : prefixes) {
        const QString address = QString::fromUtf8(email);
        const auto match = shape.match(backend::avatarObjectName(address));
        ASSERT_TRUE(match.hasMatch()) << backend::avatarObjectName(address).toStdString();
        EXPECT_EQ(match.captured(1), prefix);
        // The eight digits are the first eight hex characters of the SHA-256 of the UTF-8 address.
        const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(match.captured(2).toLatin1(), digest.left(8));
    }

    // Addresses that share a readable prefix get different objects.
    QSet<QString> names;
    // All five addresses share the prefix a_b_x_com, so only the hash tells them apart.
    for (const char *email : {"a.b@x.com", "a_b@x.com", "a+b@x.com", "A.b@x.com", "a-b@x.com"})
        names.insert(backend::avatarObjectName(email));
    EXPECT_EQ(names.size(), 5);
}

} // namespace
