/*
 * Tests the notification centre: the calendar arithmetic behind triggers (localMoment across
 * daylight-saving gaps and overlaps, and CalendarTrigger::nextFireDate), keeping authorization and
 * pending requests in a JSON file, the single authorization prompt and how its answer reaches
 * every waiting caller, and delivery of due requests to a desktop notification service on a
 * private session bus. The fixture builds the bus before anything else, gives each test its own
 * file path, and holds a clock that tests move with set(); every centre reads "now" from it, which
 * is what makes the delivery cases repeatable. writeStore puts raw bytes at the path before a
 * centre opens it, so tests can start from files the centre did not write. Checks that need the
 * desktop service skip when it could not register on the bus.
 */
#include "platform/notifications/NotificationCenter.h"
#include "platform/storage/AtomicFile.h"

#include "FakeNotificationService.h"
#include "ManualClock.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUuid>

using namespace sorvane;

namespace {

// The body is always "Body" and the default-sound flag is set, so two calls with the same
// arguments compare equal; several tests rely on that equality.
NotificationRequest request(const QString &id, CalendarTrigger trigger, const QString &title = "Title")
{
    return NotificationRequest{id, NotificationContent{title, "Body", true}, trigger};
}

// An unset field is left open: at(20) fires daily at 20:00:00 even though minute stays unset, as
// the daily cases show, and at(nullopt, 5) fires every hour at :05.
CalendarTrigger at(std::optional<int> hour, std::optional<int> minute = std::nullopt, bool repeats = true)
{
    CalendarTrigger t;
    t.hour = hour;
    t.minute = minute;
    t.repeats = repeats;
    return t;
}

QDateTime berlin(const QString &isoWithOffset)
{
    // The parsed instant is kept and only its zone changes, so comparisons with the centre's
    // Berlin-time results compare the same moments.
    return QDateTime::fromString(isoWithOffset, Qt::ISODate).toTimeZone(QTimeZone("Europe/Berlin"));
}

} // namespace

class NotificationCenterTest : public ::testing::Test {
protected:
    test::PrivateSessionBus bus; // first: the centre and the fake service connect to it
    // A new UUID folder per test keeps stores from sharing a file; the folder is not created here,
    // which is why writeStore calls mkpath.
    QString path = test::tempRoot() + "/notif-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/n.json";
    test::ManualClock clock;

    // The store's file as something else left it.
    void writeStore(const QByteArray &contents)
    {
        // The per-test folder does not exist until something creates it, so the file could not be
        // opened without this.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An ASSERT in a void helper only leaves the helper; the test is still marked failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
    }
};

// A wall-clock time inside the spring gap maps to the first instant after the jump (02:00 and
// 02:30 both give 03:00+02:00). A time in the autumn overlap takes its first, summer-time
// occurrence, while 03:00 is already past the overlap and gets +01:00.
TEST(LocalMoment, SkippedAndRepeatedWallClockTimes)
{
    const QTimeZone zone("Europe/Berlin");
    struct Case { QDate date; QTime time; const char *expected; };
    const Case cases[] = {
        {QDate(2024, 6, 12), QTime(18, 0), "2024-06-12T18:00:00+02:00"},
        {QDate(2024, 1, 12), QTime(18, 0), "2024-01-12T18:00:00+01:00"},
        // 02:00-03:00 does not exist on 31 March: the first moment after the jump.
        {QDate(2024, 3, 31), QTime(2, 0), "2024-03-31T03:00:00+02:00"},
        {QDate(2024, 3, 31), QTime(2, 30), "2024-03-31T03:00:00+02:00"},
        {QDate(2024, 3, 31), QTime(3, 0), "2024-03-31T03:00:00+02:00"},
        // 02:00-03:00 happens twice on 27 October: the first time.
        {QDate(2024, 10, 27), QTime(2, 30), "2024-10-27T02:30:00+02:00"},
        {QDate(2024, 10, 27), QTime(3, 0), "2024-10-27T03:00:00+01:00"},
    };
    for (const Case &c : cases) {
        const QDateTime got = localMoment(c.date, c.time, zone);
        // On a mismatch the expected text and the result with milliseconds are printed, so a DST
        // offset error is visible directly.
        EXPECT_EQ(got, QDateTime::fromString(c.expected, Qt::ISODate)) << c.expected << " got "
                                                                       << got.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(CalendarTrigger, NextFireDates)
{
    const QTimeZone zone("Europe/Berlin");
    CalendarTrigger weekly;
    // Weekday 6 is the Friday the cases name: from Wednesday 12 June at noon, the next match is
    // Friday 14 June at 10:00.
    weekly.weekday = 6;
    weekly.hour = 10;
    weekly.repeats = true;
    CalendarTrigger once;
    once.year = 2024;
    once.month = 6;
    once.day = 14;
    once.hour = 18;
    once.minute = 0;
    // With no hour set this fires at midnight. From 1 March 2024 the next 29 February is in 2028,
    // because 2025 to 2027 have none.
    CalendarTrigger leap;
    leap.month = 2;
    leap.day = 29;
    struct Case { const char *name; CalendarTrigger trigger; const char *after; const char *expected; };
    // "after" is exclusive: asking exactly at 20:00 gives tomorrow's 20:00. A null expected value
    // marks a trigger that has no occurrence left. The long-day case fires only at the first 02:30
    // (+02:00); the repeated 02:30 is skipped, so the next one is on the 28th.
    const Case cases[] = {
        {"daily, later today", at(20), "2024-06-12T19:59:59+02:00", "2024-06-12T20:00:00+02:00"},
        {"daily, strictly after", at(20), "2024-06-12T20:00:00+02:00", "2024-06-13T20:00:00+02:00"},
        {"daily, whatever minute it was set at", at(20), "2024-06-12T20:17:00+02:00", "2024-06-13T20:00:00+02:00"},
        {"Friday 10:00 from a Wednesday", weekly, "2024-06-12T12:00:00+02:00", "2024-06-14T10:00:00+02:00"},
        {"Friday 10:00 from Friday noon", weekly, "2024-06-14T12:00:00+02:00", "2024-06-21T10:00:00+02:00"},
        {"one moment", once, "2024-06-12T12:00:00+02:00", "2024-06-14T18:00:00+02:00"},
        {"one moment, passed", once, "2024-06-15T12:00:00+02:00", nullptr},
        {"every hour at :05", at(std::nullopt, 5), "2024-06-12T12:06:00+02:00", "2024-06-12T13:05:00+02:00"},
        {"29 February", leap, "2024-03-01T00:00:00+01:00", "2028-02-29T00:00:00+01:00"},
        {"daily 02:30 over the jump", at(2, 30), "2024-03-30T12:00:00+01:00", "2024-03-31T03:00:00+02:00"},
        {"daily 02:30 on the long day, once", at(2, 30), "2024-10-27T02:30:00+02:00", "2024-10-28T02:30:00+01:00"},
    };
    for (const Case &c : cases) {
        const auto next = c.trigger.nextFireDate(QDateTime::fromString(c.after, Qt::ISODate), zone);
        // A trigger with no future occurrence must return an empty optional, not an invalid date.
        if (!c.expected) {
            EXPECT_FALSE(next) << c.name;
            continue;
        }
        ASSERT_TRUE(next) << c.name;
        EXPECT_EQ(*next, QDateTime::fromString(c.expected, Qt::ISODate)) << c.name;
    }
}

// The first centre is closed at the end of its scope without flush(), so whatever the second
// centre reads must have been written by then. Pending requests come back in the order they were
// added.
TEST_F(NotificationCenterTest, StateAndRequestsSurviveARestart)
{
    {
        NotificationCenter center(path);
        EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::NotDetermined);
        center.setAuthorizationStatus(AuthorizationStatus::Provisional);
        center.add(request("a", at(20)));
        CalendarTrigger weekly;
        weekly.weekday = 6;
        weekly.hour = 10;
        weekly.repeats = true;
        center.add(request("b", weekly));
    }
    NotificationCenter center(path);
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::Provisional);
    ASSERT_EQ(center.pendingRequests().size(), 2);
    // Request equality covers identifier, content and trigger, so this checks the whole first
    // request after the reload.
    EXPECT_EQ(center.pendingRequests().at(0), request("a", at(20)));
    EXPECT_EQ(center.pendingRequests().at(1).trigger.weekday, 6);
}

TEST_F(NotificationCenterTest, SameIdentifierReplacesAndRemovalByIdentifier)
{
    NotificationCenter center(path);
    center.add(request("a", at(20), "first"));
    center.add(request("b", at(21)));
    // Adding an identifier that is already pending replaces the request and moves it to the end;
    // last() checks both the new content and the new position.
    center.add(request("a", at(9), "second"));
    ASSERT_EQ(center.pendingRequests().size(), 2);
    EXPECT_EQ(center.pendingRequests().last(), request("a", at(9), "second"));
    // An identifier that is not pending is ignored, not an error.
    center.removePendingRequests({"a", "unknown"});
    ASSERT_EQ(center.pendingRequests().size(), 1);
    EXPECT_EQ(center.pendingRequests().first().identifier, "b");
    // flush() has to have written the removal before a second centre opens the same file.
    center.flush();
    EXPECT_EQ(NotificationCenter(path).pendingRequests().size(), 1);
}

TEST_F(NotificationCenterTest, UnreadableFileStartsEmptyAndBadRequestsAreSkipped)
{
    // Each entry is checked on its own: hour 31 and a missing identifier drop just those entries,
    // while the authorization value and the valid entry load.
    writeStore(R"({"authorization":"denied","pending":[
        {"identifier":"ok","title":"T","body":"B","sound":"default","trigger":{"hour":20,"repeats":true}},
        {"identifier":"bad hour","title":"T","body":"B","trigger":{"hour":31,"repeats":true}},
        {"title":"no identifier","body":"B","trigger":{"repeats":false}}]})");
    {
        test::LogRecorder logs;
        NotificationCenter center(path);
        EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::Denied);
        ASSERT_EQ(center.pendingRequests().size(), 1);
        EXPECT_EQ(center.pendingRequests().first().identifier, "ok");
        // Exactly one log line is expected, even though two entries were dropped.
        EXPECT_EQ(logs.lines.size(), 1);
    }
    // When the JSON cannot be parsed at all, the centre starts with its defaults instead of
    // failing.
    writeStore("{not json");
    NotificationCenter center(path);
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::NotDetermined);
    EXPECT_TRUE(center.pendingRequests().isEmpty());
}

// Three requests made while the prompt is still open share one prompt. The decision is stored, so
// a later request is answered without prompting again.
TEST_F(NotificationCenterTest, FirstRequestAsksOnceLaterOnesAnswerFromTheDecision)
{
    NotificationCenter center(path);
    int asked = 0;
    std::function<void(bool)> answer;
    // The prompt receives the options that were asked for and a callback to answer with; the test
    // keeps the callback and answers by hand later.
    center.setPrompt([&](NotificationCenter::AuthorizationOptions options, std::function<void(bool)> a) {
        ++asked;
        EXPECT_EQ(options, NotificationCenter::Alert | NotificationCenter::Sound | NotificationCenter::Badge);
        answer = std::move(a);
    });
    const auto all = NotificationCenter::Alert | NotificationCenter::Sound | NotificationCenter::Badge;
    QList<bool> answers;
    QObject owner;
    center.requestAuthorization(all, &owner, [&](bool granted) { answers.append(granted); });
    center.requestAuthorization(all, &owner, [&](bool granted) { answers.append(granted); });
    {
        QObject gone;
        // This owner is destroyed before the answer arrives, so its callback must never run.
        center.requestAuthorization(all, &gone, [&](bool) { ADD_FAILURE() << "owner is gone"; });
    }
    ASSERT_EQ(asked, 1);
    answer(false);
    // Only the first answer counts; calling the same callback again must not change the stored
    // status or notify anyone a second time.
    answer(true); // a second answer from the same prompt changes nothing
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 2; }));
    // Both waiting callers get the first answer, false. Callbacks arrive later, not during
    // answer(), hence the waitUntil.
    EXPECT_EQ(answers, QList<bool>({false, false}));
    EXPECT_EQ(center.authorizationStatus(), AuthorizationStatus::Denied);

    // With the decision stored as Denied, this request is answered false without asking (asked
    // stays 1).
    center.requestAuthorization(all, &owner, [&](bool granted) { answers.append(granted); });
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() == 3; }));
    EXPECT_FALSE(answers.last());
    EXPECT_EQ(asked, 1);
    center.flush();
    EXPECT_EQ(NotificationCenter(path).authorizationStatus(), AuthorizationStatus::Denied);
}

TEST_F(NotificationCenterTest, WithoutAPromptTheConfiguredDecisionAnswers)
{
    for (bool decision : {true, false}) {
        // Each decision gets its own file, so the stored answer from the first pass cannot answer
        // the second.
        NotificationCenter center(path + (decision ? ".yes" : ".no"));
        center.setDecisionWithoutPrompt(decision);
        QObject owner;
        std::optional<bool> granted;
        center.requestAuthorization(NotificationCenter::Alert, &owner, [&](bool g) { granted = g; });
        // The answer is never given during requestAuthorization itself, even when the decision is
        // already known without a prompt.
        EXPECT_FALSE(granted); // never inline
        ASSERT_TRUE(test::waitUntil([&] { return granted.has_value(); }));
        EXPECT_EQ(*granted, decision);
        EXPECT_EQ(center.authorizationStatus(),
                  decision ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    }
}

// With "daily" at 20:00 and "once" at 20:30, nextDelivery is the earliest pending instant. Moving
// the clock to 20:00 delivers only "daily". At 21:00 "once" is due and delivered, then dropped
// because it does not repeat, while "daily" moves on to tomorrow.
TEST_F(NotificationCenterTest, DueRequestsAreDeliveredWhileRunning)
{
    test::FakeNotificationService service;
    clock.set(berlin("2024-06-12T19:00:00+02:00"));
    NotificationCenter center(path);
    QSignalSpy delivered(&center, &NotificationCenter::delivered);
    center.add(request("daily", at(20)));
    CalendarTrigger once;
    once.year = 2024;
    once.month = 6;
    once.day = 12;
    once.hour = 20;
    once.minute = 30;
    center.add(request("once", once, "One time"));
    EXPECT_EQ(center.nextDelivery(), berlin("2024-06-12T20:00:00+02:00"));

    clock.set(berlin("2024-06-12T19:59:59+02:00"));
    // At 19:59:59 nothing is due yet; delivery happens exactly at the trigger time and not before.
    center.deliverDue();
    EXPECT_EQ(delivered.count(), 0);

    clock.set(berlin("2024-06-12T20:00:00+02:00"));
    center.deliverDue();
    ASSERT_EQ(delivered.count(), 1);
    EXPECT_EQ(center.nextDelivery(), berlin("2024-06-12T20:30:00+02:00"));

    clock.set(berlin("2024-06-12T21:00:00+02:00"));
    center.deliverDue();
    ASSERT_EQ(delivered.count(), 2);
    // The delivered signal's first argument is the identifier of the request that fired.
    EXPECT_EQ(delivered.last().first().toString(), "once");
    // The one-time request is gone, the daily one waits for tomorrow.
    ASSERT_EQ(center.pendingRequests().size(), 1);
    EXPECT_EQ(center.nextDelivery(), berlin("2024-06-13T20:00:00+02:00"));
    center.flush();
    EXPECT_EQ(NotificationCenter(path).pendingRequests().size(), 1);

    // The checks above cover the centre alone; only what reached the desktop service needs the
    // session bus.
    if (!service.registered())
        GTEST_SKIP() << "no session bus: delivery to the desktop not checked";
    ASSERT_TRUE(test::waitUntil([&] { return service.shown.size() == 2; }));
    EXPECT_EQ(service.shown.at(0).summary, "Title");
    EXPECT_EQ(service.shown.at(0).body, "Body");
    EXPECT_EQ(service.shown.at(1).summary, "One time");
}

TEST_F(NotificationCenterTest, NotificationsNameTheAppAndAClickOnOneActivatesIt)
{
    test::FakeNotificationService service;
    if (!service.registered())
        GTEST_SKIP() << "no session bus";
    clock.set(berlin("2024-06-12T19:00:00+02:00"));
    NotificationCenter center(path);
    QSignalSpy activated(&center, &NotificationCenter::activated);
    NotificationRequest quiet = request("quiet", at(20));
    quiet.content.defaultSound = false;
    center.add(request("daily", at(20)));
    center.add(quiet);
    clock.set(berlin("2024-06-12T20:00:00+02:00"));
    center.deliverDue();
    ASSERT_TRUE(test::waitUntil([&] { return service.shown.size() == 2; }));

    // Every notification names the app, its icon and its desktop entry, and lists the "default"
    // action first.
    for (const auto &shown : service.shown) {
        EXPECT_EQ(shown.appName, "Sorvane");
        EXPECT_EQ(shown.appIcon, "app.sorvane.Sorvane");
        EXPECT_EQ(shown.hints.value("desktop-entry").toString(), "app.sorvane.Sorvane");
        ASSERT_GE(shown.actions.size(), 2);
        EXPECT_EQ(shown.actions.first(), "default");
    }
    // The suppress-sound hint is sent only when defaultSound is false, and is left out otherwise.
    EXPECT_FALSE(service.shown.at(0).hints.contains("suppress-sound"));
    EXPECT_TRUE(service.shown.at(1).hints.value("suppress-sound").toBool());

    // Only the body's click on a notification of ours counts, and only while it is shown.
    const uint daily = service.shown.at(0).id;
    const uint quietId = service.shown.at(1).id;
    service.invoke(daily, "other");
    service.invoke(4711, "default");
    service.close(quietId);
    service.invoke(quietId, "default");
    service.invoke(daily, "default", "focus-token");
    // After the first activation, a short extra wait lets any wrongly accepted invocation arrive,
    // so the count of one proves the others were ignored.
    ASSERT_TRUE(activated.wait(15000));
    QTest::qWait(50);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.first().at(0).toString(), "daily");
    // The second argument carries the activation token that was passed with the click.
    EXPECT_EQ(activated.first().at(1).toString(), "focus-token");
}

// The occurrence at 20:00 fell while no centre was running. The new centre must not deliver it
// when it starts; it waits for the next day's 20:00 instead.
TEST_F(NotificationCenterTest, OccurrencesBeforeStartAreNotDeliveredLate)
{
    clock.set(berlin("2024-06-12T19:00:00+02:00"));
    NotificationCenter(path).add(request("daily", at(20)));
    clock.set(berlin("2024-06-13T09:00:00+02:00")); // the app was closed at 20:00
    NotificationCenter center(path);
    QSignalSpy delivered(&center, &NotificationCenter::delivered);
    center.deliverDue();
    EXPECT_EQ(delivered.count(), 0);
    EXPECT_EQ(center.nextDelivery(), berlin("2024-06-13T20:00:00+02:00"));
}

// With no service registered on the bus, delivery logs nothing. The repeating request stays
// pending.
TEST_F(NotificationCenterTest, WithoutANotificationServiceDeliveryIsSilent)
{
    clock.set(berlin("2024-06-12T19:00:00+02:00"));
    NotificationCenter center(path);
    center.add(request("daily", at(20)));
    clock.set(berlin("2024-06-12T20:00:01+02:00"));
    test::LogRecorder logs;
    center.deliverDue();
    QTest::qWait(50);
    EXPECT_TRUE(logs.lines.isEmpty());
    EXPECT_EQ(center.pendingRequests().size(), 1);
}

// The four changes below happen in one turn of the event loop. The fault hook, which only records
// and returns 0 so nothing fails, sees exactly one Create of the store's file, made from a thread
// other than the test's.
TEST_F(NotificationCenterTest, ChangesOfOneTurnAreWrittenOnceOffTheMainThread)
{
    NotificationCenter center(path);
    QList<QThread *> writers;
    atomicfile::setFaultHook([&](atomicfile::Step step, const QString &target) {
        if (step == atomicfile::Step::Create && target == path)
            writers.append(QThread::currentThread());
        return 0;
    });
    // A song start: both reminders replaced, as the reminder scheduler does it.
    for (const char *id : {"streak", "listening"}) {
        center.removePendingRequests({id});
        center.add(request(id, at(20)));
    }
    QCoreApplication::processEvents();
    center.flush();
    // The hook is cleared before the assertions, so stores opened below are not counted.
    atomicfile::setFaultHook(nullptr);
    ASSERT_EQ(writers.size(), 1);
    EXPECT_NE(writers.first(), QThread::currentThread());
    EXPECT_EQ(NotificationCenter(path).pendingRequests().size(), 2);
}

// When a stored file holds the same identifier twice, the later entry wins and takes the later
// position, the same as replacing a request with add().
TEST_F(NotificationCenterTest, ALaterStoredRequestWithTheSameIdentifierWins)
{
    writeStore(R"({"authorization":"authorized","pending":[
        {"identifier":"a","title":"first","body":"B","trigger":{"hour":20,"repeats":true}},
        {"identifier":"b","title":"T","body":"B","trigger":{"hour":21,"repeats":true}},
        {"identifier":"a","title":"second","body":"B","trigger":{"hour":9,"repeats":true}}]})");
    NotificationCenter center(path);
    ASSERT_EQ(center.pendingRequests().size(), 2);
    EXPECT_EQ(center.pendingRequests().at(0).identifier, "b");
    EXPECT_EQ(center.pendingRequests().at(1).content.title, "second");
}
