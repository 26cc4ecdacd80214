// A listener whose backend already holds a profile and a library signs in on a new device
// while the stand-in fails one table for the whole sign-in, and makes a playlist: nothing the
// backend held is lost, and once the fault is over the device shows it without a new sign-in.
#include "StandinSeed.h"
#include "StandinStateTest.h"

#include <QJsonArray>

#include <chrono>

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinSeed;

namespace {

class StandinMirrorTest : public StandinStateTest {
protected:
    // The names of the playlists the backend holds, the ones this version cannot decode too.
    QStringList backendPlaylists()
    {
        QStringList out;
        const auto row = services.backend().row("libraries", StandinSeed::kEmail);
        const QJsonValue text = row ? row->value("playlists") : QJsonValue();
        for (const QJsonValue &p : QJsonDocument::fromJson(text.toString().toUtf8()).array())
            out.append(p.toObject().value("name").toString());
        return out;
    }
    QJsonObject backendProfile()
    {
        return services.backend().row("users", StandinSeed::kEmail).value_or(QJsonObject());
    }
    QStringList devicePlaylists() const
    {
        QStringList out;
        for (const Playlist &p : state->playlists())
            out.append(p.name);
        return out;
    }

    QList<std::function<void()>> planned;
};

} // namespace

TEST_F(StandinMirrorTest, ANewDeviceLosesNothingToAFaultOnOneTableAndShowsTheLibraryOnceItIsOver)
{
    struct Case {
        const char *fault; // "TABLE=KIND", or empty
        bool foreign;      // the playlists hold one this version cannot decode
    };
    const Case cases[] = {
        {"libraries=down", false},      {"libraries=truncated", false}, {"libraries=portal", false},
        {"libraries=garbage", false},   {"libraries=wrong-types", false}, {"libraries=reset", false},
        {"users=down", false},          {"users=truncated", false},       {"users=wrong-types", false},
        {"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        fault("all=none");
        services.seedListener(c.foreign);
        freshSettings();
        dbPath = tempRoot() + "/db-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/accounts.sqlite";
        service.signOut();
        planned.clear();
        AppState &s = start();
        s.cloudMirror()->setRetryScheduler([this](std::chrono::milliseconds, std::function<void()> fire) {
            planned.append(std::move(fire));
        });
        if (*c.fault)
            fault(c.fault);

        AuthTask *task = finished(s.logIn(StandinSeed::kEmail, StandinSeed::kPassword, &screen));
        ASSERT_TRUE(task->result()) << task->errorText().toStdString();
        ASSERT_TRUE(settled());
        s.createPlaylist("Chill");
        ASSERT_TRUE(settled());

        // Nothing the backend held is gone while the fault lasts.
        const QJsonObject profile = backendProfile();
        EXPECT_EQ(profile.value("name"), StandinSeed::kName);
        EXPECT_EQ(profile.value("username"), StandinSeed::kUsername);
        EXPECT_EQ(profile.value("bio"), StandinSeed::kBio);
        EXPECT_EQ(profile.value("streak"), StandinSeed::kStreak);
        EXPECT_TRUE(backendPlaylists().contains("Road Trip"));
        if (c.foreign)
            EXPECT_TRUE(backendPlaylists().contains("Shared by Jo"));

        // The fault ends; the read planned after it runs, with no new sign-in (answers with
        // columns of a kind this version cannot read are read again as well).
        fault("all=none");
        for (int i = 0; i < 3 && !planned.isEmpty(); ++i) {
            for (auto &fire : std::exchange(planned, {}))
                fire();
            ASSERT_TRUE(settled());
        }
        EXPECT_TRUE(planned.isEmpty());
        EXPECT_FALSE(s.isLibraryUnread());
        EXPECT_FALSE(s.isProfileUnread());
        EXPECT_EQ(devicePlaylists(), (QStringList{"Liked songs", "Road Trip", "Chill"}));
        EXPECT_EQ(s.user().name, StandinSeed::kName);
        EXPECT_EQ(s.listeningStreak(), StandinSeed::kStreak);

        // The backend ends with both playlists, the whole profile, and what it could not be
        // read by this version.
        QStringList expected{"Liked songs", "Road Trip", "Chill"};
        if (c.foreign)
            expected.append("Shared by Jo");
        EXPECT_EQ(backendPlaylists(), expected);
        EXPECT_EQ(backendProfile().value("name"), StandinSeed::kName);
        EXPECT_EQ(backendProfile().value("streak"), StandinSeed::kStreak);
        EXPECT_FALSE(s.hasUnconfirmedChanges(StandinSeed::kEmail));
    }
}
