/*
 * Tests the link helpers and ConfigManager. The link helpers read SERVER_URL from the current
 * Endpoints bundle, falling back to the built-in server, and build share, terms, privacy and site
 * links on that base. ConfigManager fetches the remote configuration from a FakeHttpServer.
 * setBundle edits a copy of the current Endpoints and installs it, and each fixture restores the
 * built-in Endpoints in TearDown so that changes do not carry into later tests. The ConfigManager
 * tests check that only one request is made, which signal comes first, and which response bodies
 * count as loaded.
 */
#include "services/ConfigManager.h"
#include "services/Links.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "platform/endpoints/Endpoints.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorvane;
using sorvane::test::FakeHttpServer;

namespace {

void setBundle(const QString &key, const std::optional<QString> &value)
{
    // Endpoints is changed by copying it, editing the copy and installing it again. A nullopt
    // value removes the key, imitating a bundle without that entry.
    Endpoints e = Endpoints::current();
    if (value)
        e.bundle.insert(key, *value);
    else
        e.bundle.remove(key);
    Endpoints::setCurrent(e);
}

class LinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A recognisable built-in server, so the fallback cases can be told apart from SERVER_URL.
        Endpoints e = Endpoints::builtIn();
        e.server = "https://built.in";
        Endpoints::setCurrent(e);
    }
    void TearDown() override { Endpoints::setCurrent(Endpoints::builtIn()); }
};

} // namespace

TEST_F(LinksTest, BundleReaderTrimsBlanksButNotLineBreaks)
{
    // Blank, empty or missing values read as nullopt. Spaces, tabs and no-break spaces at either
    // end are trimmed, but a trailing line break is kept.
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t  \t", std::nullopt},
        {QString::fromUtf8("\u00A0 https://x.example\t "), "https://x.example"},
        {"https://x.example\n", "https://x.example\n"},
    };
    // The "<missing>" label only names the case in failure output.
    for (const auto &[stored, expected] : cases) {
        setBundle("SERVER_URL", stored);
        EXPECT_EQ(infoPlistString("SERVER_URL"), expected) << stored.value_or("<missing>").toStdString();
    }
}

TEST_F(LinksTest, LinksFollowServerUrlOrTheBuiltInAddress)
{
    // The playlist link is expected in lowercase without braces.
    const QUuid playlist = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    struct Case {
        std::optional<QString> serverUrl;
        QString base;   // what every link starts with
    };
    // Missing and blank values fall back to the built-in server; padded values are trimmed.
    const Case cases[] = {
        {std::nullopt, "https://built.in"},
        {"  ", "https://built.in"},
        {" https://other.example\t", "https://other.example"},
        {"https://other.example/", "https://other.example/"},   // kept as read: "//#/" follows
    };
    for (const Case &c : cases) {
        setBundle("SERVER_URL", c.serverUrl);
        SCOPED_TRACE(c.base.toStdString());
        // Every share kind is appended to the same base after "/#/".
        EXPECT_EQ(shareURL(songSharePath("1440")).toString(), c.base + "/#/song/1440");
        EXPECT_EQ(shareURL(albumSharePath(17)).toString(), c.base + "/#/album/17");
        EXPECT_EQ(shareURL(playlistSharePath(playlist)).toString(),
                  c.base + "/#/playlist/6f9619ff-8b86-d011-b42d-00c04fc964ff");
        // Mix titles are lowercased, and their spaces become hyphens.
        EXPECT_EQ(shareURL(mixSharePath("Late Night Drive")).toString(), c.base + "/#/mix/late-night-drive");
        EXPECT_EQ(termsURL().toString(), c.base + "/#/terms");
        EXPECT_EQ(privacyURL().toString(), c.base + "/#/privacy");
        // An empty site path gives the bare base, with no "/#/" added.
        EXPECT_EQ(siteURL("").toString(), c.base);
    }
}

TEST_F(LinksTest, MixTitlesStayOneEncodedPathSegment)
{
    // Blanks become "-"; anything that would end the segment, start a fragment or spoil the
    // link is percent-encoded, so every title gives its own link.
    const struct {
        const char *title;
        const char *link;
    } cases[] = {
        {"More like AC/DC", "https://built.in/#/mix/more-like-ac%2Fdc"},
        {"100% Pure", "https://built.in/#/mix/100%25-pure"},
        {"#1 Hits", "https://built.in/#/mix/%231-hits"},
        {"Rock & Roll?", "https://built.in/#/mix/rock-%26-roll%3F"},
        {"Zoë Tide", "https://built.in/#/mix/zo%C3%AB-tide"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Checked fully encoded, since the decoded form would hide whether "/", "%", "#" or "?"
        // were escaped.
        const QUrl link = shareURL(mixSharePath(QString::fromUtf8(c.title)));
        EXPECT_EQ(link.toString(QUrl::FullyEncoded), c.link);
        // Exactly two slashes in the fragment: an unescaped "/" from a title such as AC/DC would
        // make three.
        EXPECT_EQ(link.fragment(QUrl::FullyEncoded).count(u'/'), 2);   // "/mix/<one segment>"
    }
}

TEST_F(LinksTest, UnparsableLinksFallBackWithoutFailing)
{
    // A stray "%" spoils the share link: the bare base stands in.
    EXPECT_EQ(shareURL("mix/100%").toString(), "https://built.in");

    // A base that is no address at all gives empty links rather than ending the program.
    setBundle("SERVER_URL", "not an address");
    // A base that does not parse gives empty links for shares and for fixed pages alike.
    EXPECT_TRUE(shareURL("song/1").isEmpty());
    EXPECT_TRUE(termsURL().isEmpty());
    // The bundle reader keeps the trailing line break, which makes this base unusable too.
    setBundle("SERVER_URL", "https://x.example\n");
    EXPECT_TRUE(shareURL("song/1").isEmpty());
}

class ConfigManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Endpoints now lead to the fake server. SERVER_URL is pointed where nothing answers, so a
        // config request that followed it would fail.
        test::pointEndpointsAt(server.baseUrl());
        // The remote configuration never follows SERVER_URL.
        setBundle("SERVER_URL", "http://127.0.0.1:1");
    }
    void TearDown() override { Endpoints::setCurrent(Endpoints::builtIn()); }

    FakeHttpServer server;
};

TEST_F(ConfigManagerTest, LoadsOnceAndPublishesTheClientIdBeforeTheLoadedFlag)
{
    // The extra field is there to show that unknown keys do not stop the document from loading.
    server.route("GET", "/api/config", FakeHttpServer::json(R"({"googleClientID":"abc.apps","other":1})"));
    ConfigManager config;
    QStringList order;
    QObject::connect(&config, &ConfigManager::googleClientIDChanged, [&] { order << "id"; });
    QObject::connect(&config, &ConfigManager::isLoadedChanged, [&] {
        order << "loaded";
        EXPECT_EQ(config.googleClientID(), "abc.apps");
    });

    // Two loads in a row, and a third after loading, must still make one request in all.
    config.load();
    config.load();
    ASSERT_TRUE(test::waitUntil([&] { return config.isLoaded(); }));
    // Short wait so that a second request, if one were sent, would reach the server before the
    // count is checked.
    config.load();
    QTest::qWait(50);

    EXPECT_EQ(server.requestsTo("/api/config").size(), 1);
    EXPECT_EQ(config.googleClientID(), "abc.apps");
    EXPECT_EQ(config.property("googleClientID").toString(), "abc.apps");
    // The id signal comes first, and when loaded fires the id can already be read.
    EXPECT_EQ(order, QStringList({"id", "loaded"}));
}

TEST_F(ConfigManagerTest, DocumentsDecideWhetherAnythingChanges)
{
    struct Case {
        const char *name;
        test::FakeResponse response;
        bool loaded;
        std::optional<QString> clientID;
    };
    test::FakeResponse dropped;
    dropped.dropConnection = true;
    // A JSON object loads even with status 500. An absent or null id stays nullopt, while "" is
    // kept as an empty string. A non-object body, an id of the wrong type, HTML or a dropped
    // connection leaves the manager unloaded and emits no signal.
    const Case cases[] = {
        {"empty object", FakeHttpServer::json("{}"), true, std::nullopt},
        {"null id", FakeHttpServer::json(R"({"googleClientID":null})"), true, std::nullopt},
        {"empty id", FakeHttpServer::json(R"({"googleClientID":""})"), true, QString("")},
        {"error status", FakeHttpServer::json(R"({"googleClientID":"x"})", 500), true, QString("x")},
        {"html page", FakeHttpServer::text("<html>down</html>", "text/html", 502), false, std::nullopt},
        {"array", FakeHttpServer::json(R"([{"googleClientID":"x"}])"), false, std::nullopt},
        {"id of another type", FakeHttpServer::json(R"({"googleClientID":5})"), false, std::nullopt},
        {"dropped connection", dropped, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.route("GET", "/api/config", c.response);
        ConfigManager config;
        // A fresh manager per case, so an earlier load cannot hide a later one.
        QSignalSpy loaded(&config, &ConfigManager::isLoadedChanged);
        config.load();
        // The code waits for the request first, so that the loaded check that follows begins only
        // after the answer is on its way.
        ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
        // A document that loads is waited for (a loaded machine may take a while to read it);
        // one that must not gets a moment to do harm.
        if (c.loaded)
            EXPECT_TRUE(test::waitUntil([&] { return loaded.count() == 1; }));
        else
            QTest::qWait(50);
        // The spy count checks that the signal fired exactly once for loaded cases and never
        // otherwise.
        EXPECT_EQ(config.isLoaded(), c.loaded);
        EXPECT_EQ(loaded.count(), c.loaded ? 1 : 0);
        EXPECT_EQ(config.googleClientID(), c.clientID);
    }
}
