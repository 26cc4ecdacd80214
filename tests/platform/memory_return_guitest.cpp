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
