// The sign-in flows against the stand-in backend with its answer faults switched on: an answer
// that is not a usable session never signs a listener in.
#include "StandinStateTest.h"

#include "services/BackendRows.h"

using namespace sorvane;
using namespace sorvane::test;
using sorvane::standin::StandinServices;

namespace {

const QString kUnreachable = "Couldn't reach the server. Check your connection and try again.";

using StandinAuthTest = StandinStateTest;

} // namespace

// The listener's account exists at the backend only; this device has never seen it.
TEST_F(StandinAuthTest, ALogInAnswerWithoutAUsableSessionIsAnOutage)
{
    const QString email = "wanda@example.com";
    const QString password = "long enough pw";
    bool made = false;
    service.signUp(email, password, &screen, [&](const FirebaseService::Result<QString> &r) { made = r.ok(); });
    ASSERT_TRUE(waitUntil([&] { return made; }));
    service.signOut();

    AppState &s = start();
    for (const char *kind : {"wrong-types", "garbage", "empty", "portal", "truncated"}) {
        SCOPED_TRACE(kind);
        fault(QStringLiteral("backend=") + kind);
        AuthTask *task = finished(s.logIn(email, password, &screen));
        EXPECT_EQ(task->errorText(), kUnreachable);
        EXPECT_FALSE(s.isLoggedIn());
        EXPECT_FALSE(service.hasAccessToken());
        EXPECT_FALSE(s.findAccountByEmail(email)) << "nothing is made on this device";
    }

    fault("backend=none");
    AuthTask *task = finished(s.logIn(email, password, &screen));
    EXPECT_TRUE(task->result()) << task->errorText().toStdString();
    EXPECT_TRUE(s.isLoggedIn());
    EXPECT_TRUE(service.hasAccessToken());
}

// The storage service refuses a revoked or stale token in its own words: the avatar upload
// renews the session once and stores the picture.
TEST_F(StandinAuthTest, AnAvatarUploadAfterStoragesTokenRefusalRenewsOnce)
{
    AppState &s = start();
    ASSERT_TRUE(finished(s.signUp("Ann", "ann@example.com", "long enough pw", &screen))->result());
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 not much of a picture", 26);
    for (const char *revocation : {"revoked", "revoked:expired", "revoked:invalid-jwt"}) {
        SCOPED_TRACE(revocation);
        fault(QStringLiteral("backend=") + revocation);
        services.applyRevocation();
        services.server().clearRequests();
        bool stored = false;
        bool done = false;
        s.uploadAvatar(jpeg, &screen, [&](bool ok) {
            stored = ok;
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_TRUE(stored);
        EXPECT_EQ(services.server().requestsTo("/auth/v1/token").size(), 1) << "one renewal";
        const QString object = "/storage/v1/object/avatars/" + backend::avatarObjectName("ann@example.com");
        EXPECT_EQ(services.server().requestsTo(object).size(), 2) << "refused, then sent again";
        EXPECT_TRUE(s.user().avatarURL.startsWith(services.baseUrl() + "/storage/v1/object/public/avatars/"))
            << s.user().avatarURL.toStdString();
    }
}
