/*
 * Tests NotificationManager's texts, date arithmetic and scheduling. Each test installs a
 * NotificationCenter backed by its own JSON file under the test temp root, and TearDown installs
 * null so no center outlives the test. A ManualClock fixes the time that nextOccurrence and
 * scheduleListeningReminder read. pending() looks up a scheduled request by identifier in the
 * center that NotificationManager::shared() exposes.
 */
#include "services/NotificationManager.h"

#include "ManualClock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace sorvane;

namespace {

QDateTime iso(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

} // namespace

class NotificationManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh UUID in the file name means no test, and no repeated SetUp inside
        // RefreshesScheduleOnlyWhenAllowed, sees requests saved by an earlier one.
        NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(
            test::tempRoot() + "/n-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".json"));
    }
    void TearDown() override { NotificationCenter::setCurrent(nullptr); }

    NotificationCenter &center() { return NotificationManager::shared().center(); }

    // Returns the first pending request with the given identifier, or nothing; since scheduling
    // replaces by identifier, there is at most one.
    std::optional<NotificationRequest> pending(const char *identifier)
    {
        for (const NotificationRequest &r : center().pendingRequests())
            if (r.identifier == QLatin1String(identifier))
                return r;
        return std::nullopt;
    }

    test::ManualClock clock;
};

TEST(NotificationTexts, StreakTitleAndBody)
{
    const QString start = QString::fromUtf8("Start a listening streak \U0001F525");
    const QString startBody = "Play something today and start your streak.";
    const QString keepBody = "Play a track today so you don't lose your streak.";
    struct Case { qint64 streak; QString title; QString body; };
    // Streaks of 0 and 1 both get the start texts; from 2 on, the count appears in the title and
    // the body changes.
    const Case cases[] = {
        {0, start, startBody},
        {1, start, startBody},
        {2, QString::fromUtf8("Keep your 2-day streak alive \U0001F525"), keepBody},
        {15, QString::fromUtf8("Keep your 15-day streak alive \U0001F525"), keepBody},
    };
    for (const Case &c : cases) {
        const NotificationContent content = NotificationManager::streakContent(c.streak);
        EXPECT_EQ(content.title, c.title) << c.streak;
        EXPECT_EQ(content.body, c.body) << c.streak;
        EXPECT_TRUE(content.defaultSound);
    }
    EXPECT_EQ(NotificationManager::listeningContent().title, "Your music misses you");
    EXPECT_EQ(NotificationManager::listeningContent().body, QString::fromUtf8("Pick up where you left off \u2014 tap to play."));
    EXPECT_EQ(NotificationManager::releasesContent().title, "New music is waiting");
    EXPECT_EQ(NotificationManager::releasesContent().body, "Fresh tracks and mixes picked for you. Come take a listen.");
}

TEST_F(NotificationManagerTest, NextOccurrenceOfAnHour)
{
    struct Case { const char *now; int hour; const char *expected; };
    // The result is strictly after now, so at exactly 18:00 it rolls to the next day. On the day
    // clocks go forward, hour 2 does not exist and gives 03:00 at the new offset. On the day they
    // go back, 00:30 gets the first 02:00, while 02:30 in the repeated hour gets the next day's
    // 02:00.
    const Case cases[] = {
        {"2024-06-12T17:59:00+02:00", 18, "2024-06-12T18:00:00+02:00"},
        {"2024-06-12T18:00:00+02:00", 18, "2024-06-13T18:00:00+02:00"},
        {"2024-06-12T23:00:00+02:00", 18, "2024-06-13T18:00:00+02:00"},
        {"2024-12-31T23:30:00+01:00", 18, "2025-01-01T18:00:00+01:00"},
        // The day the clocks go forward (02:00 -> 03:00) and the day they go back.
        {"2024-03-31T01:00:00+01:00", 18, "2024-03-31T18:00:00+02:00"},
        {"2024-03-31T01:00:00+01:00", 2, "2024-03-31T03:00:00+02:00"},
        {"2024-10-27T00:30:00+02:00", 2, "2024-10-27T02:00:00+02:00"},
        {"2024-10-27T02:30:00+01:00", 2, "2024-10-28T02:00:00+01:00"},
    };
    for (const Case &c : cases) {
        clock.set(iso(c.now));
        const QDateTime got = NotificationManager::nextOccurrence(c.hour);
        EXPECT_EQ(got, iso(c.expected)) << c.now << " hour " << c.hour << " got "
                                        << got.toString(Qt::ISODate).toStdString();
    }
    clock.set(iso("2024-06-12T10:00:00+02:00"));
    // Hour 24 gives the same clock time on the next day: 10:00 now gives 10:00 tomorrow.
    EXPECT_EQ(NotificationManager::nextOccurrence(24), iso("2024-06-13T10:00:00+02:00"));
}

TEST_F(NotificationManagerTest, ListeningReminderIsTheDayAfterTheNext18)
{
    struct Case { const char *now; int year, month, day; };
    const Case cases[] = {
        {"2024-06-12T17:59:00+02:00", 2024, 6, 13},
        {"2024-06-12T18:00:00+02:00", 2024, 6, 14},
        {"2024-06-12T23:59:00+02:00", 2024, 6, 14},
        {"2024-06-13T00:01:00+02:00", 2024, 6, 14}, // just past midnight
        {"2024-12-31T19:00:00+01:00", 2025, 1, 2},
        {"2024-03-30T19:00:00+01:00", 2024, 4, 1}, // over the short day
        {"2024-03-31T01:30:00+01:00", 2024, 4, 1}, // before the jump on the short day
    };
    // The reminder falls at 18:00 on the day after the next 18:00. At 17:59 the next 18:00 is
    // today, so the reminder is tomorrow; from 18:00 on it is two days ahead. The trigger holds a
    // full date and does not repeat.
    for (const Case &c : cases) {
        clock.set(iso(c.now));
        NotificationManager::shared().scheduleListeningReminder();
        const auto r = pending(NotificationManager::kListeningId);
        ASSERT_TRUE(r) << c.now;
        CalendarTrigger expected;
        expected.year = c.year;
        expected.month = c.month;
        expected.day = c.day;
        expected.hour = 18;
        expected.minute = 0;
        expected.repeats = false;
        EXPECT_EQ(r->trigger, expected) << c.now;
        EXPECT_EQ(r->content, NotificationManager::listeningContent());
    }
    // Every call replaced the same identifier, so one request remains after all seven cases.
    EXPECT_EQ(center().pendingRequests().size(), 1);
}

TEST_F(NotificationManagerTest, RepeatingTriggers)
{
    // The streak reminder repeats daily at 20:00 and the releases reminder weekly on weekday 6 at
    // 10:00; trigger fields not set here must stay at their defaults.
    NotificationManager::shared().scheduleStreakReminder(3);
    NotificationManager::shared().scheduleReleasesReminder();
    CalendarTrigger daily;
    daily.hour = 20;
    daily.repeats = true;
    CalendarTrigger fridays;
    fridays.weekday = 6;
    fridays.hour = 10;
    fridays.repeats = true;
    EXPECT_EQ(pending(NotificationManager::kStreakId)->trigger, daily);
    EXPECT_EQ(pending(NotificationManager::kReleasesId)->trigger, fridays);
    EXPECT_EQ(pending(NotificationManager::kReleasesId)->content, NotificationManager::releasesContent());
}

TEST_F(NotificationManagerTest, SchedulingAgainReplacesByIdentifier)
{
    NotificationManager::shared().scheduleStreakReminder(0);
    // The second call replaces the first, so the one remaining request carries the content for
    // streak 15.
    NotificationManager::shared().scheduleStreakReminder(15);
    ASSERT_EQ(center().pendingRequests().size(), 1);
    EXPECT_EQ(pending(NotificationManager::kStreakId)->content, NotificationManager::streakContent(15));
}

TEST_F(NotificationManagerTest, RefreshesScheduleOnlyWhenAllowed)
{
    struct Case { AuthorizationStatus status; bool schedules; };
    const Case cases[] = {
        {AuthorizationStatus::NotDetermined, false}, {AuthorizationStatus::Denied, false},
        {AuthorizationStatus::Ephemeral, false},     {AuthorizationStatus::Authorized, true},
        {AuthorizationStatus::Provisional, true},
    };
    for (const Case &c : cases) {
        // SetUp runs again per case, so each status starts with a new, empty center.
        SetUp();
        center().setAuthorizationStatus(c.status);
        NotificationManager::shared().refreshStreakReminders(4);
        NotificationManager::shared().scheduleReleasesIfAuthorized();
        EXPECT_TRUE(center().pendingRequests().isEmpty()); // answered later, never inline
        // The wait lets the deferred authorization check run. After it, Authorized and Provisional
        // must have scheduled the streak, listening and releases reminders, and the other statuses
        // none of them.
        QTest::qWait(20);
        EXPECT_EQ(pending(NotificationManager::kStreakId).has_value(), c.schedules) << int(c.status);
        EXPECT_EQ(pending(NotificationManager::kListeningId).has_value(), c.schedules) << int(c.status);
        EXPECT_EQ(pending(NotificationManager::kReleasesId).has_value(), c.schedules) << int(c.status);
        if (c.schedules)
            EXPECT_EQ(pending(NotificationManager::kStreakId)->content, NotificationManager::streakContent(4));
    }
}
