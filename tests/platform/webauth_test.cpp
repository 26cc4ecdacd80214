/*
 * Checks a browser sign-in session that opens an address through a replaceable opener. The session
 * then waits for a callback URL whose scheme matches its own and reports one Result later. The
 * fixture swaps the opener for a recorder. Each test starts sessions, feeds URLs through the
 * static deliverCallback and waits for the completion.
 */
#include "platform/webauth/WebAuthSession.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorvane;
using Outcome = WebAuthSession::Outcome;

namespace {

class WebAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed for each test so that no real browser opens; the return value lets a test make
        // opening fail.
        WebAuthSession::setOpener([this](const QUrl &url) {
            opened.append(url);
            return browserOpens;
        });
    }
    // Clears the opener so that no later test calls a lambda bound to this destroyed fixture.
    void TearDown() override { WebAuthSession::setOpener({}); }

    struct Probe {
        QList<WebAuthSession::Result> results;
    };
    std::unique_ptr<WebAuthSession> make(const QString &scheme, Probe &probe)
    {
        // The completion captures probe by reference, so each Probe must outlive its session; the
        // tests declare their probes first.
        return std::make_unique<WebAuthSession>(QUrl("https://auth.example/start?x=1"), scheme,
                                                [&probe](const WebAuthSession::Result &r) { probe.results.append(r); });
    }

    QList<QUrl> opened;
    bool browserOpens = true;
};

} // namespace

TEST_F(WebAuthTest, CallbackWithTheSchemeReachesTheWaitingSessionOnce)
{
    Probe probe;
    auto session = make("com.example.app", probe);
    ASSERT_TRUE(session->start());
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://auth.example/start?x=1")});
    // A session that is already waiting refuses a second start.
    EXPECT_FALSE(session->start());

    EXPECT_FALSE(WebAuthSession::deliverCallback(QUrl("sorvane://play?id=1")));
    // Scheme matching ignores case, so this upper-case form still reaches the session.
    const QUrl callback("COM.Example.App:/oauth2callback?code=4/abc");
    EXPECT_TRUE(WebAuthSession::deliverCallback(callback));
    EXPECT_TRUE(probe.results.isEmpty()) << "completion must run later, not inside the delivery";
    // The first delivery ended the wait, so the same URL is refused, and the cancel below adds no
    // second result.
    EXPECT_FALSE(WebAuthSession::deliverCallback(callback));
    session->cancel();

    ASSERT_TRUE(test::waitUntil([&] { return !probe.results.isEmpty(); }));
    // Gives any stray second result time to arrive before the results are counted.
    QTest::qWait(20);
    ASSERT_EQ(probe.results.size(), 1);
    EXPECT_EQ(probe.results[0].outcome, Outcome::Callback);
    EXPECT_EQ(probe.results[0].callbackUrl, callback);
}

TEST_F(WebAuthTest, CancelEndsAWaitingSessionOnly)
{
    Probe probe;
    auto session = make("com.example.app", probe);
    session->cancel();   // not started: nothing to cancel
    ASSERT_TRUE(session->start());
    session->cancel();
    EXPECT_FALSE(WebAuthSession::deliverCallback(QUrl("com.example.app:/cb?code=1")));
    ASSERT_TRUE(test::waitUntil([&] { return !probe.results.isEmpty(); }));
    QTest::qWait(20);
    ASSERT_EQ(probe.results.size(), 1);
    EXPECT_EQ(probe.results[0].outcome, Outcome::Cancelled);
}

TEST_F(WebAuthTest, SessionsThatCannotWaitDoNotStart)
{
    Probe probe;
    // Empty, digit-first, spaced, slashed and non-ASCII schemes are all refused before the opener
    // runs.
    for (const QString scheme : {"", "1abc", "a b", "a/b", "\u00E9t\u00E9"}) {
        auto session = make(scheme, probe);
        EXPECT_FALSE(session->start()) << scheme.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());

    browserOpens = false;
    auto session = make("com.example.app", probe);
    // A failed browser open leaves the session idle and never completes it.
    EXPECT_FALSE(session->start());
    EXPECT_FALSE(session->isWaiting());
    EXPECT_FALSE(WebAuthSession::deliverCallback(QUrl("com.example.app:/cb")));
    QTest::qWait(20);
    EXPECT_TRUE(probe.results.isEmpty());
}

TEST_F(WebAuthTest, NewestWaitingSessionTakesTheCallbackAndDestroyedOnesNever)
{
    Probe older, newer, gone;
    auto a = make("com.example.app", older);
    auto b = make("com.example.app", newer);
    auto c = make("com.example.app", gone);
    ASSERT_TRUE(a->start());
    ASSERT_TRUE(b->start());
    ASSERT_TRUE(c->start());
    // Destroying a waiting session withdraws it, so the gone probe never gets a callback.
    c.reset();

    // Callbacks go to the newest waiting session first: code=1 to b, code=2 to a, and with no
    // session left code=3 is refused.
    EXPECT_TRUE(WebAuthSession::deliverCallback(QUrl("com.example.app:/cb?code=1")));
    EXPECT_TRUE(WebAuthSession::deliverCallback(QUrl("com.example.app:/cb?code=2")));
    EXPECT_FALSE(WebAuthSession::deliverCallback(QUrl("com.example.app:/cb?code=3")));
    ASSERT_TRUE(test::waitUntil([&] { return !older.results.isEmpty() && !newer.results.isEmpty(); }));
    EXPECT_EQ(newer.results[0].callbackUrl.query(), "code=1");
    EXPECT_EQ(older.results[0].callbackUrl.query(), "code=2");
}
