#include "platform/memory/MemoryReturn.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QTest>

using namespace sorvane;
using namespace sorvane::test;
using namespace std::chrono_literals;

namespace {
void send(QObject *to, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(to, &event);
}
} // namespace

// A burst of input (taps, keys, wheel turns that close screens) ends in one trim once it has
// been quiet for the interval; events that are not input start nothing.
TEST(IdleTrimmer, TrimsOnceAfterInputHasPaused)
{
    int trims = 0;
    memory::IdleTrimmer idle(100ms, [&] { ++trims; }, 0ms);
    QObject watched;
    watched.installEventFilter(&idle);

    for (QEvent::Type type : {QEvent::Timer, QEvent::UpdateRequest, QEvent::MouseMove, QEvent::Paint})
        send(&watched, type);
    EXPECT_FALSE(idle.pending()) << "only input that may close a screen counts";

    for (QEvent::Type type : {QEvent::MouseButtonRelease, QEvent::KeyRelease, QEvent::Wheel, QEvent::TouchEnd}) {
        send(&watched, type);
        EXPECT_TRUE(idle.pending());
        QTest::qWait(30); // within the quiet interval: the wait starts again
    }
    EXPECT_EQ(trims, 0) << "no trim while input keeps coming";
    ASSERT_TRUE(waitUntil([&] { return trims == 1; }));
    QTest::qWait(250);
    EXPECT_EQ(trims, 1) << "one trim per pause";

    // A nudge (the app going to the background) counts like input.
    idle.nudge();
    ASSERT_TRUE(waitUntil([&] { return trims == 2; }));
}

// An item leaving (a screen popped, a sheet closed) starts the wait; other objects going
// away do not. Trims are spaced, however often items go.
TEST(IdleTrimmer, ItemsGoingAwayTrimAtMostOncePerSpacing)
{
    int trims = 0;
    memory::IdleTrimmer idle(20ms, [&] { ++trims; }, 400ms);
    qApp->installEventFilter(&idle);

    auto *plain = new QObject;
    plain->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(idle.pending());

    auto *screen = new QQuickItem;
    screen->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(idle.pending());
    ASSERT_TRUE(waitUntil([&] { return trims == 1; }));

    // Another goes at once: its trim waits for the spacing.
    auto *next = new QQuickItem;
    next->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(150);
    EXPECT_EQ(trims, 1);
    ASSERT_TRUE(waitUntil([&] { return trims == 2; }));
    qApp->removeEventFilter(&idle);
}

// A bound the listener set for the C library wins over the app's, however it was given.
TEST(BoundArenas, LeavesABoundSetInTheEnvironmentAlone)
{
    const QByteArray savedMax = qgetenv("MALLOC_ARENA_MAX");
    const QByteArray savedTunables = qgetenv("GLIBC_TUNABLES");
    const struct {
        const char *arenaMax; // null: unset
        const char *tunables;
        bool bound;
    } cases[] = {
        {nullptr, nullptr, false},
        {"2", nullptr, true},
        {nullptr, "glibc.malloc.arena_max=1", true},
        {nullptr, "glibc.malloc.trim_threshold=1000:glibc.malloc.arena_max=2", true},
        {nullptr, "glibc.malloc.trim_threshold=1000", false},
        {nullptr, "glibc.malloc.arena_test=2", false},
        {nullptr, "xglibc.malloc.arena_max=2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.arenaMax ? c.arenaMax : "-") + " / " + (c.tunables ? c.tunables : "-"));
        c.arenaMax ? qputenv("MALLOC_ARENA_MAX", c.arenaMax) : qunsetenv("MALLOC_ARENA_MAX");
        c.tunables ? qputenv("GLIBC_TUNABLES", c.tunables) : qunsetenv("GLIBC_TUNABLES");
        EXPECT_EQ(memory::arenasBoundByEnvironment(), c.bound);
    }
    savedMax.isNull() ? qunsetenv("MALLOC_ARENA_MAX") : qputenv("MALLOC_ARENA_MAX", savedMax);
    savedTunables.isNull() ? qunsetenv("GLIBC_TUNABLES") : qputenv("GLIBC_TUNABLES", savedTunables);
}
