// Rules of the design system that need no window: theme loading and storing, palette,
// tint pairs, duration text, verified performers, mosaic covers, the track-row menu, sharing.
#include "ArtworkBase.h"
#include "MusicRules.h"
#include "Palette.h"
#include "ShareSheet.h"
#include "SongFields.h"
#include "Symbols.h"
#include "Theme.h"
#include "TintPair.h"
#include "TrackRowBase.h"
#include "VerifiedArtists.h"

#include "model/Records.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/settings/SettingsStore.h"

#include "FocusPicture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorvane;

namespace {
// SetUp calls test::freshSettings before every test and keeps the returned path. store() returns
// SettingsStore::shared(), the one store that every ThemeManager here reads and writes.
struct StoreFixture : ::testing::Test {
    void SetUp() override { path = test::freshSettings(); }
    SettingsStore &store() { return SettingsStore::shared(); }
    QString path;
};

// Builds a minimal Song whose title is "Title " plus the id, so song("7") has title "Title 7".
Song song(const QString &id, const QString &art = {})
{
    Song s;
    s.id = id;
    s.title = "Title " + id;
    s.artist = "Artist";
    // An empty art argument leaves artworkURL unset, which is how the mosaic and SongFields tests
    // model a song without a cover.
    if (!art.isEmpty())
        s.artworkURL = QUrl(art);
    return s;
}
} // namespace

using ThemeLoading = StoreFixture;

// Table of writes to the "sorvane.theme" key and the theme a newly built ThemeManager must load.
// Matching is case-sensitive and untrimmed. An int, a byte array or an absent key all fall back to
// Dark.
TEST_F(ThemeLoading, OnlyExactRawValuesSelectATheme)
{
    struct Case {
        const char *name;
        std::function<void(SettingsStore &)> write;
        SorvaneTheme::Value expected;
    };
    const Case cases[] = {
        {"OLED", [](SettingsStore &s) { s.setString("sorvane.theme", "OLED"); }, SorvaneTheme::Oled},
        {"Light", [](SettingsStore &s) { s.setString("sorvane.theme", "Light"); }, SorvaneTheme::Light},
        {"Dark", [](SettingsStore &s) { s.setString("sorvane.theme", "Dark"); }, SorvaneTheme::Dark},
        {"oled", [](SettingsStore &s) { s.setString("sorvane.theme", "oled"); }, SorvaneTheme::Dark},
        {"LIGHT", [](SettingsStore &s) { s.setString("sorvane.theme", "LIGHT"); }, SorvaneTheme::Dark},
        {"light", [](SettingsStore &s) { s.setString("sorvane.theme", "light"); }, SorvaneTheme::Dark},
        {"padded", [](SettingsStore &s) { s.setString("sorvane.theme", " OLED"); }, SorvaneTheme::Dark},
        {"number", [](SettingsStore &s) { s.setInt("sorvane.theme", 1); }, SorvaneTheme::Dark},
        {"bytes", [](SettingsStore &s) { s.setBytes("sorvane.theme", "Light"); }, SorvaneTheme::Dark},
        {"missing", [](SettingsStore &s) { s.remove("sorvane.theme"); }, SorvaneTheme::Dark},
    };
    // Cases run in turn against the same store, so each write replaces the previous case's value
    // and "missing" removes it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.write(store());
        // Read before the manager is built, so the check below can show that construction left the
        // key as it found it; for example, the "missing" case stays missing.
        const bool hadValue = store().contains("sorvane.theme");
        ThemeManager manager(&store());
        EXPECT_EQ(manager.current(), c.expected);
        EXPECT_EQ(manager.isLight(), c.expected == SorvaneTheme::Light);
        // Creating the manager neither writes nor repairs the stored value.
        EXPECT_EQ(store().contains("sorvane.theme"), hadValue);
        // For Dark the stored value may be anything (a bad string, a number, nothing). So only
        // OLED and Light are checked for a stored string equal to the canonical raw value.
        if (c.expected != SorvaneTheme::Dark)
            EXPECT_EQ(store().stringValue("sorvane.theme"), SorvaneTheme::rawValue(c.expected));
    }
}

// setCurrent writes the store before it emits currentChanged, and does both even when the theme is
// unchanged. An out-of-range value is stored and reported as Dark.
TEST_F(ThemeLoading, EveryAssignmentStoresAndAnnouncesEvenTheSameTheme)
{
    ThemeManager manager(&store());
    QSignalSpy changed(&manager, &ThemeManager::currentChanged);
    QString storedWhenAnnounced;
    QObject::connect(&manager, &ThemeManager::currentChanged,
                     [&] { storedWhenAnnounced = store().stringValue("sorvane.theme").value_or("?"); });

    manager.setCurrent(SorvaneTheme::Light);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedWhenAnnounced, "Light");   // observers read the new value from the store too

    // Removing the key first makes the second write observable: if setCurrent skipped an unchanged
    // theme, the key would still be missing.
    store().remove("sorvane.theme");
    manager.setCurrent(SorvaneTheme::Light);   // already current: still rewritten and announced
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store().stringValue("sorvane.theme"), "Light");

    manager.setCurrent(SorvaneTheme::Oled);
    // A second manager on the same store stands in for a relaunch and must read back OLED; OLED's
    // color scheme is still Dark.
    EXPECT_EQ(ThemeManager(&store()).current(), SorvaneTheme::Oled);   // survives a relaunch
    EXPECT_EQ(manager.colorScheme(), SorvaneTheme::ColorScheme::Dark);

    // Value(7) is none of the three cases; setCurrent turns it into Dark both in memory and in the
    // store.
    manager.setCurrent(SorvaneTheme::Value(7));   // a stray number from QML
    EXPECT_EQ(manager.current(), SorvaneTheme::Dark);
    EXPECT_EQ(store().stringValue("sorvane.theme"), "Dark");
}

TEST(SorvaneThemeValues, RawValuesAndOrder)
{
    // allCases order is Dark, Oled, Light. The loop then checks that rawValue and fromRawValue
    // invert each other over these.
    EXPECT_EQ(SorvaneTheme::allCases(), (QList<SorvaneTheme::Value>{SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}));
    for (auto theme : SorvaneTheme::allCases())
        EXPECT_EQ(SorvaneTheme::fromRawValue(SorvaneTheme::rawValue(theme)), theme);
    EXPECT_EQ(SorvaneTheme::rawValue(SorvaneTheme::Oled), "OLED");
    // fromRawValue gives an empty result for "Oled", matching the exact-case rule of the loading
    // test.
    EXPECT_FALSE(SorvaneTheme::fromRawValue("Oled"));
}

// Palette asks the manager on each read, so colours follow setCurrent without rebuilding the
// Palette. themeChanged fires once per assignment, which gives the two counted below.
TEST_F(ThemeLoading, PaletteFollowsTheManagerOnEveryRead)
{
    ThemeManager manager(&store());
    Palette palette(manager);
    QSignalSpy changed(&palette, &Palette::themeChanged);

    EXPECT_EQ(palette.background(), QColor(11, 11, 13));
    manager.setCurrent(SorvaneTheme::Oled);
    EXPECT_EQ(palette.background(), QColor(0, 0, 0));
    EXPECT_EQ(palette.card(), QColor(10, 10, 10));
    manager.setCurrent(SorvaneTheme::Light);
    EXPECT_EQ(palette.card(), QColor(255, 255, 255));
    EXPECT_EQ(palette.textPrimary(), QColor(26, 26, 29));
    EXPECT_EQ(changed.count(), 2);
    // accent is also callable as a static (used below), so it cannot depend on the theme.
    EXPECT_EQ(palette.accent(), QColor(255, 90, 54));   // fixed colours never follow

    // paletteFor builds a QPalette per theme. The Window lightness is bounded per theme, and
    // Highlight is the accent in both.
    const QPalette light = WindowColorScheme::paletteFor(SorvaneTheme::Light);
    const QPalette oled = WindowColorScheme::paletteFor(SorvaneTheme::Oled);
    EXPECT_GT(light.color(QPalette::Window).lightness(), 200);
    EXPECT_LT(oled.color(QPalette::Window).lightness(), 20);
    EXPECT_EQ(light.color(QPalette::Highlight), Palette::accent());
    EXPECT_EQ(oled.color(QPalette::Highlight), Palette::accent());
}

// The focus ring's colour stands out 3:1 from every ground a control sits on, in every theme.
TEST(FocusColour, StandsOutFromEveryThemesGrounds)
{
    for (const SorvaneTheme::Value theme : {SorvaneTheme::Dark, SorvaneTheme::Oled, SorvaneTheme::Light}) {
        const Palette::ThemeColors colours = Palette::colorsFor(theme);
        for (const QColor &ground : {colours.background, colours.surface, colours.card})
            EXPECT_GE(test::contrast(Palette::focusFor(theme), ground), 3.0)
                << SorvaneTheme::rawValue(theme).toStdString() << " on " << ground.name().toStdString();
    }
}

// The key is hashed as UTF-8 bytes with djb2, and the hash modulo 6 picks one of the six pairs in
// TintPair::all().
TEST(TintPairs, KeyPicksPairFromUtf8Bytes)
{
    struct Case { QString key; int index; };
    const Case cases[] = {
        {"", 5},                          // 5381 mod 6
        {"abc", 3},                       // 193485963 mod 6
        {QString::fromUtf8("é"), 1},      // bytes C3 A9; the UTF-16 unit E9 alone would give 2
        {QString::fromUtf8("日本"), int(TintPair::djb2(QByteArray("\xE6\x97\xA5\xE6\x9C\xAC")) % 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(TintPair::indexForKey(c.key), c.index);
        EXPECT_EQ(TintPair::forKey(c.key), TintPair::all()[size_t(c.index)]);
    }
    // Pins the hash itself. The colour checks that follow pin table entries 5 and 3, the indices
    // for "" and "abc".
    EXPECT_EQ(TintPair::djb2("abc"), 193485963u);
    EXPECT_EQ(TintPair::forKey("").bg, QColor(74, 32, 22));
    EXPECT_EQ(TintPair::forKey("").fg, QColor(255, 90, 54));
    EXPECT_EQ(TintPair::forKey("abc").bg, QColor(46, 36, 54));
}

// The 64-bit hash is read as signed and its magnitude taken before mod 6. For 2^63 the negation
// would overflow a signed 64-bit integer, yet the result must still be 2.
TEST(TintPairs, NegativeHashesUseTheirMagnitude)
{
    EXPECT_EQ(TintPair::indexForHash(0x8000000000000000ull), 2);   // 2^63 mod 6, no overflow
    // Read as unsigned, 2^64 − 7 mod 6 would be 3, so an expected 1 shows the value is taken as
    // −7.
    EXPECT_EQ(TintPair::indexForHash(std::uint64_t(-7)), 1);       // |-7| mod 6
    EXPECT_EQ(TintPair::indexForHash(std::uint64_t(-6)), 0);
    // A long key wraps many times over and still lands in the table.
    const QString longKey(5000, QChar(u'ß'));
    const int index = TintPair::indexForKey(longKey);
    EXPECT_TRUE(index >= 0 && index < 6);
    EXPECT_EQ(index, TintPair::indexForKey(longKey));
}

// Whole seconds become minutes:seconds with two-digit seconds and no hour field, so 3600 gives
// 60:00. Zero and negative values give a placeholder of en dashes.
TEST(TrackRowRules, DurationText)
{
    struct Case { qint64 seconds; const char *text; };
    const Case cases[] = {
        {59, "0:59"}, {61, "1:01"}, {3600, "60:00"}, {1, "0:01"}, {600, "10:00"},
        {0, "\u2013:\u2013\u2013"}, {-30, "\u2013:\u2013\u2013"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MusicRules::durationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// A composed accent and a decomposed one (e plus combining acute) both match, but the accent is
// not dropped: plain "Beyonce" fails.
TEST(TrackRowRules, VerifiedPerformerIsAnExactMatchAfterLowerCasingAndTrimming)
{
    struct Case { QString artist; bool verified; };
    const Case cases[] = {
        {"Drake", true},
        {"  drake\n", true},
        {"\tTAYLOR SWIFT \r\n", true},
        {QString::fromUtf8("BEYONCÉ"), true},
        {QString::fromUtf8("Beyonce\u0301"), true},   // decomposed: e + combining acute
        {QString::fromUtf8("mo\u0308tley cru\u0308e"), true},
        {QString::fromUtf8("Beyonce"), false},
        {"AC/DC", true},
        {"Drake feat. Future", false},
        {"Drake & Future", false},
        {"drakes", false},
        {"dra ke", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isVerifiedArtist(c.artist), c.verified) << c.artist.toStdString();

    // The list itself has exactly 300 entries, each already lower-case, trimmed and non-empty,
    // which the lookup's lower-casing and trimming rely on.
    const QStringList names = verifiedArtistNames();
    EXPECT_EQ(names.size(), 300);
    for (const QString &name : names)
        EXPECT_TRUE(name == name.toLower() && name == name.trimmed() && !name.isEmpty()) << name.toStdString();
}

// Share is always last. The first flag adds a liked item and the third adds "Add to queue". The
// second and fourth flags are set together in every case, and together they turn Download into
// Delete Download and, with the first, Add to Liked into Remove from Liked.
TEST(TrackRowRules, MenuItemsFollowTheGivenCallbacksAndState)
{
    using Item = TrackRowBase::MenuItem;
    // Each item is an action name, a visible label and a symbol name.
    const Item download{"addDownload", "Download", "arrow.down.circle"};
    const Item deleteDownload{"removeDownload", "Delete Download", "arrow.down.circle.fill"};
    const Item share{"share", "Share", "square.and.arrow.up"};
    const Item like{"toggleLiked", "Add to Liked", "heart"};
    const Item unlike{"toggleLiked", "Remove from Liked", "heart.fill"};
    const Item queue{"addToQueue", "Add to queue", "text.line.last.and.arrowtriangle.forward"};

    EXPECT_EQ(TrackRowBase::menuFor(false, false, false, false), (QList<Item>{download, share}));
    EXPECT_EQ(TrackRowBase::menuFor(false, true, false, true), (QList<Item>{deleteDownload, share}));
    EXPECT_EQ(TrackRowBase::menuFor(true, false, true, false), (QList<Item>{like, queue, download, share}));
    EXPECT_EQ(TrackRowBase::menuFor(true, true, false, true), (QList<Item>{unlike, deleteDownload, share}));
    // The attached share label carries the same text and symbol as the menu's share item.
    EXPECT_EQ(TrackRowAttached::shareLabel().value("text"), "Share");
    EXPECT_EQ(TrackRowAttached::shareLabel().value("symbol"), "square.and.arrow.up");
}

// The active, playing row shows the equalizer. Once paused, it shows its duration only when
// trailing asks for it.
TEST(TrackRowRules, TrailingItemFollowsActiveAndPlaying)
{
    TrackRowBase row;
    row.setSong(QVariant::fromValue(song("42")));
    // trailing is None here, so the equalizer check shows it ignores trailing.
    row.setTrailing(TrackRowBase::None);
    row.setIsActive(true);
    row.setIsPlaying(true);
    EXPECT_TRUE(row.showsEqualizer());   // whatever `trailing` says
    row.setIsPlaying(false);
    EXPECT_FALSE(row.showsEqualizer());
    EXPECT_FALSE(row.showsDuration());
    row.setTrailing(TrackRowBase::Duration);
    EXPECT_TRUE(row.showsDuration());     // the paused active row shows its length

    // hasNumber stays false until a number is set, and a null QVariant clears it again.
    EXPECT_FALSE(row.hasNumber());
    row.setNumber(12);
    EXPECT_EQ(row.numberText(), "12");
    row.setNumber(QVariant());
    EXPECT_FALSE(row.hasNumber());
}

// mosaicAddresses looks only at the first four songs and keeps their artwork URLs in order,
// skipping songs without one. It accepts a Song list or a list of plain maps.
TEST(MosaicCovers, FirstFourSongsWithArtworkInOrder)
{
    const QString a = "https://img.test/a.jpg", b = "https://img.test/b.jpg", c = "https://img.test/c.jpg",
                  d = "https://img.test/d.jpg", e = "https://img.test/e.jpg";
    struct Case {
        const char *name;
        QList<Song> songs;
        QList<QUrl> expected;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"four covers", {song("1", a), song("2", b), song("3", c), song("4", d)}, {a, b, c, d}},
        {"more than four", {song("1", a), song("2", b), song("3", c), song("4", d), song("5", e)}, {a, b, c, d}},
        // A gap among the first four is not filled from later songs: one artwork, the first cover.
        {"gap", {song("1", a), song("2"), song("3", c), song("4", d), song("5", e)}, {a, c, d}},
        {"no first cover", {song("1"), song("2", b)}, {b}},
        {"none", {song("1"), song("2")}, {}},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(MusicRules::mosaicAddresses(QVariant::fromValue(cs.songs)), cs.expected);
        // Maps carry artworkURL as a string, empty when there is no cover, so an empty string must
        // count as missing just as an unset field does.
        QVariantList asObjects;   // the same songs as plain QML objects
        for (const Song &s : cs.songs)
            asObjects.append(QVariantMap{{"id", s.id}, {"artworkURL", s.artworkURL.value_or(QUrl()).toString()}});
        EXPECT_EQ(MusicRules::mosaicAddresses(QVariant(asObjects)), cs.expected);
    }
}

// With the first flag true, the radius is half the given size (52 gives 26), or 22 when no size is
// given. With it false, the last argument is returned unchanged.
TEST(ArtworkShape, ClipRadius)
{
    EXPECT_EQ(ArtworkBase::clipRadiusFor(true, std::nullopt, 12), 22);
    EXPECT_EQ(ArtworkBase::clipRadiusFor(true, 52, 12), 26);
    EXPECT_EQ(ArtworkBase::clipRadiusFor(false, 52, 12), 12);
    EXPECT_EQ(ArtworkBase::clipRadiusFor(false, std::nullopt, 0), 0);
}

// Only http and https URLs with a host load, and the scheme is matched regardless of case. file,
// qrc, data, host-less and empty URLs are refused.
TEST(ArtworkShape, OnlyWebAddressesLoad)
{
    EXPECT_TRUE(MusicRules::isLoadableImageUrl(QUrl("https://is1.example.com/a/600x600bb.jpg")));
    EXPECT_TRUE(MusicRules::isLoadableImageUrl(QUrl("HTTP://127.0.0.1:8080/a.png")));
    EXPECT_FALSE(MusicRules::isLoadableImageUrl(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(MusicRules::isLoadableImageUrl(QUrl("qrc:/art.png")));
    EXPECT_FALSE(MusicRules::isLoadableImageUrl(QUrl("data:image/png;base64,AAAA")));
    EXPECT_FALSE(MusicRules::isLoadableImageUrl(QUrl("https://")));
    EXPECT_FALSE(MusicRules::isLoadableImageUrl(QUrl()));
}

// SongFields::from reads a Song record and a QVariantMap with the same keys into identical fields.
TEST(SongFieldsReading, RecordAndPlainObjectReadAlike)
{
    Song s = song("7", "https://img.test/7.jpg");
    s.duration = 61;
    const auto fromRecord = SongFields::from(QVariant::fromValue(s));
    const auto fromMap = SongFields::from(QVariantMap{{"id", "7"}, {"title", "Title 7"}, {"artist", "Artist"},
                                                      {"artworkURL", "https://img.test/7.jpg"}, {"duration", 61}});
    ASSERT_TRUE(fromRecord && fromMap);
    for (const auto &f : {*fromRecord, *fromMap}) {
        EXPECT_EQ(f.id, "7");
        EXPECT_EQ(f.title, "Title 7");
        EXPECT_EQ(f.artworkURL, QUrl("https://img.test/7.jpg"));
        EXPECT_EQ(f.duration, 61);
    }
    // An empty artworkURL string reads as no URL. The map also lacks title and artist and still
    // parses.
    EXPECT_FALSE(SongFields::from(QVariantMap{{"id", "8"}, {"artworkURL", ""}})->artworkURL);
    // A plain integer is neither a record nor a map, so from gives an empty result.
    EXPECT_FALSE(SongFields::from(QVariant(42)));
}

// A link is the server address, then "/#/", then the path. When the bundle sets SERVER_URL it wins
// over server: it is trimmed of blanks but keeps its trailing slash, giving the double slash
// below.
TEST(Sharing, SongLinkAndMessage)
{
    Endpoints e = Endpoints::builtIn();
    e.server = "https://sorvane.test";
    Endpoints::setCurrent(e);
    // The message joins title and artist with an em dash and ends with " on Sorvane".
    EXPECT_EQ(ShareSheet::songMessage("A", "B"), QString::fromUtf8("A — B on Sorvane"));
    EXPECT_EQ(ShareSheet::linkFor("song/123"), QUrl("https://sorvane.test/#/song/123"));

    e.bundle["SERVER_URL"] = " \thttps://mirror.test/\t ";   // blanks trimmed, the slash kept
    Endpoints::setCurrent(e);
    EXPECT_EQ(ShareSheet::linkFor("song/9").toString(), "https://mirror.test//#/song/9");

    // shareSong emits didShare once with the link, the title and the message, in that order.
    QSignalSpy shared(&ShareSheet::shared(), &ShareSheet::didShare);
    ShareSheet::shared().shareSong("9", "Title", "Artist");
    ASSERT_EQ(shared.count(), 1);
    EXPECT_EQ(shared[0][0].toUrl().toString(), "https://mirror.test//#/song/9");
    EXPECT_EQ(shared[0][1].toString(), "Title");
    EXPECT_EQ(shared[0][2].toString(), QString::fromUtf8("Title — Artist on Sorvane"));
    // The clipboard text is the message, a newline, then the link.
    EXPECT_EQ(ShareSheet::clipboardText(QUrl("https://s.test/#/song/9"), "M"), "M\nhttps://s.test/#/song/9");

    // An installed link maker replaces the server rule entirely.
    ShareSheet::setLinkMaker([](const QString &path) { return QUrl("https://links.test/" + path); });
    EXPECT_EQ(ShareSheet::linkFor("song/1"), QUrl("https://links.test/song/1"));
    // Both the link maker and the endpoints are process-wide, so they are reset for later tests.
    ShareSheet::setLinkMaker({});
    Endpoints::setCurrent(Endpoints::builtIn());
}

// Every symbol name the app uses must map to a non-empty glyph. An unknown name gives an empty
// string, and a filled variant has its own glyph.
TEST(SymbolTable, EverySymbolTheAppNamesHasAGlyph)
{
    const QStringList used = {
        "arrow.down", "arrow.down.circle", "arrow.down.circle.fill", "backward.fill", "bell.badge.fill",
        "checkmark", "checkmark.circle.fill", "checkmark.seal.fill", "chevron.down", "chevron.left",
        "chevron.right", "cloud.fill", "dot.radiowaves.left.and.right", "ellipsis", "envelope.badge.fill",
        "flame.fill", "forward.fill", "gearshape", "heart", "heart.fill", "house.fill", "list.bullet",
        "lock.fill", "magnifyingglass", "moon.zzz", "moon.zzz.fill", "music.note", "paintpalette.fill",
        "pause.fill", "person.2", "person.fill", "play.fill", "plus", "plus.circle", "repeat", "repeat.1",
        "shuffle", "speaker.fill", "speaker.wave.2.fill", "square.and.arrow.up", "square.grid.2x2",
        "square.stack", "square.stack.fill", "text.line.last.and.arrowtriangle.forward", "text.quote",
        "waveform", "xmark",
    };
    for (const QString &name : used)
        EXPECT_FALSE(Symbols::glyph(name).isEmpty()) << name.toStdString();
    EXPECT_TRUE(Symbols::glyph("no.such.symbol").isEmpty());
    EXPECT_NE(Symbols::glyph("heart"), Symbols::glyph("heart.fill"));
}
