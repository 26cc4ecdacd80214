/*
 * Keeps the app's notification permission and its pending calendar-triggered requests, saves them
 * to one JSON file and shows due ones through the desktop's notification service over D-Bus.
 * Requests enter through add() or load(), and each gets a Scheduled entry whose searchFrom is the
 * moment after which occurrences still count. nextFireDate() searches from that moment for both
 * rearm(), which sets the single-shot timer, and deliverDue(), which the timer calls. Every change
 * goes through persist(), which folds a turn's changes into one background write, and flush()
 * waits for that write and saves whatever is left. Clicks come back as D-Bus signals and are
 * matched to requests through the ids that the Notify replies returned.
 */
#include "platform/notifications/NotificationCenter.h"

#include "bundle_config.h"
#include "platform/clock/Clock.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/storage/AtomicFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

namespace sorvane {
namespace {

constexpr auto kNotifyService = "org.freedesktop.Notifications";
constexpr auto kNotifyPath = "/org/freedesktop/Notifications";
constexpr auto kNotifyInterface = "org.freedesktop.Notifications";

// nextFireDate() gives up after this many days and reports no occurrence, so a trigger that no
// date can meet, such as month 2 with day 30, ends the search instead of looping.
constexpr int kSearchDays = 366 * 8;         // far enough to meet the next 29 February
constexpr qint64 kLongestWaitMs = 3600 * 1000; // re-check hourly in case the wall clock jumps

// QDate::dayOfWeek() counts 1 = Monday through 7 = Sunday, and % 7 + 1 turns Sunday 7 into 1,
// Monday 1 into 2 and Saturday 6 into 7, which is the numbering CalendarTrigger::weekday uses.
int gregorianWeekday(const QDate &date) { return date.dayOfWeek() % 7 + 1; } // 1 = Sunday

// True when the instant `moment`, read in `zone`, shows exactly `date` and `time`; localMoment()
// uses it to test each offset it tries.
bool shows(const QDateTime &moment, const QTimeZone &zone, const QDate &date, const QTime &time)
{
    const QDateTime local = moment.toTimeZone(zone);
    return local.date() == date && local.time() == time;
}

// Names for the status in the JSON file. load() and statusName() both look them up here, so an
// unknown name loads as the default NotDetermined and an unlisted status saves as an empty string.
const std::pair<AuthorizationStatus, const char *> kStatusNames[] = {
    {AuthorizationStatus::NotDetermined, "notDetermined"},
    {AuthorizationStatus::Denied, "denied"},
    {AuthorizationStatus::Authorized, "authorized"},
    {AuthorizationStatus::Provisional, "provisional"},
    {AuthorizationStatus::Ephemeral, "ephemeral"},
};

// One calendar component: its JSON key, the CalendarTrigger field it fills through a member
// pointer, and the inclusive range that a stored value must lie in.
struct ComponentRule {
    const char *key;
    std::optional<int> CalendarTrigger::*member;
    int min;
    int max;
};

const ComponentRule kComponents[] = {
    {"year", &CalendarTrigger::year, 1, 9999},      {"month", &CalendarTrigger::month, 1, 12},
    {"day", &CalendarTrigger::day, 1, 31},          {"weekday", &CalendarTrigger::weekday, 1, 7},
    {"hour", &CalendarTrigger::hour, 0, 23},        {"minute", &CalendarTrigger::minute, 0, 59},
    {"second", &CalendarTrigger::second, 0, 59},
};

// Only the components that are set are written, so an absent key reads back as an unset optional.
// The sound is written as "default" only when defaultSound is true, and a missing sound reads back
// as false.
QJsonObject requestToJson(const NotificationRequest &r)
{
    QJsonObject trigger{{"repeats", r.trigger.repeats}};
    for (const ComponentRule &c : kComponents)
        if (const auto &v = r.trigger.*c.member)
            trigger.insert(c.key, *v);
    QJsonObject o{{"identifier", r.identifier}, {"title", r.content.title}, {"body", r.content.body}, {"trigger", trigger}};
    if (r.content.defaultSound)
        o.insert("sound", "default");
    return o;
}

// Returns nothing for a non-object, an empty identifier, a missing trigger object, any component
// outside its range, or any read that leaves a reader's ok flag false. One bad field rejects the
// whole request, which load() then counts as dropped.
std::optional<NotificationRequest> requestFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    json::Reader r{obj};
    NotificationRequest req;
    req.identifier = r.requiredString("identifier");
    req.content.title = r.requiredString("title");
    req.content.body = r.requiredString("body");
    req.content.defaultSound = r.string("sound").value_or(QString()) == QLatin1String("default");
    const auto trigger = r.object("trigger");
    if (!r.ok || !trigger || req.identifier.isEmpty())
        return std::nullopt;
    json::Reader t{*trigger};
    req.trigger.repeats = t.requiredBool("repeats");
    for (const ComponentRule &c : kComponents) {
        const auto v = t.integer(c.key);
        if (v && (*v < c.min || *v > c.max))
            return std::nullopt;
        if (v)
            req.trigger.*c.member = int(*v);
    }
    if (!t.ok)
        return std::nullopt;
    return req;
}

// A function-local static holds the installed centre. current() fills it lazily, and setCurrent()
// replaces it, destroying the old centre, whose destructor flushes.
std::unique_ptr<NotificationCenter> &currentSlot()
{
    static std::unique_ptr<NotificationCenter> slot;
    return slot;
}

} // namespace

const QString NotificationCenter::kAppName = QStringLiteral("Sorvane");

// ---- Calendar ----

QDateTime localMoment(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    // The wall-clock reading taken as if it were UTC; subtracting an offset gives an instant.
    const QDateTime wall(date, time, Qt::UTC);
    // Offsets a day either side of the reading catch both sides of a transition near it, and the
    // reading's own offset is tried as well.
    const int offsetBefore = zone.offsetFromUtc(wall.addDays(-1));
    const int offsetAfter = zone.offsetFromUtc(wall.addDays(1));
    std::optional<QDateTime> best;
    // For a zone that falls back from UTC+2 to UTC+1, a repeated 02:30 gives the candidates 00:30
    // UTC and 01:30 UTC; both show 02:30, and the loop keeps the earlier one, 00:30 UTC.
    for (int offset : {offsetBefore, offsetAfter, zone.offsetFromUtc(wall)}) {
        const QDateTime candidate = wall.addSecs(-offset);
        if (shows(candidate, zone, date, time) && (!best || candidate < *best))
            best = candidate;
    }
    if (best)
        return best->toTimeZone(zone);
    // Skipped by a forward jump: the first moment after the jump.
    const QDateTime pastJump = wall.addSecs(-offsetBefore);
    if (zone.hasTransitions()) {
        // The search starts one second later so that a transition exactly at pastJump is found
        // too. Without transition data, the shifted reading is returned as it is.
        const QTimeZone::OffsetData jump = zone.previousTransition(pastJump.addSecs(1));
        if (jump.atUtc.isValid())
            return jump.atUtc.toTimeZone(zone);
    }
    return pastJump.toTimeZone(zone);
}

std::optional<QDateTime> CalendarTrigger::nextFireDate(const QDateTime &after, const QTimeZone &zone) const
{
    // Hours and minutes run free only when a smaller component is given. {minute 30} gives hours 0
    // to 23 with minute 30, so hh:30:00 every hour; {second 15} frees both, so every minute at
    // :15; {hour 20} keeps minute 0 only.
    const bool freeHours = !hour && (minute || second);
    const bool freeMinutes = !minute && second;
    QList<int> hours, minutes;
    for (int h = 0; h < 24; ++h)
        if (hour ? h == *hour : (freeHours || h == 0))
            hours.append(h);
    for (int m = 0; m < 60; ++m)
        if (minute ? m == *minute : (freeMinutes || m == 0))
            minutes.append(m);
    const int sec = second.value_or(0);

    // The search starts on the local date of `after`, so a later time on that same day still
    // counts. A year in the future jumps straight to its 1 January, and a year already past ends
    // the loop on its first day.
    QDate date = after.toTimeZone(zone).date();
    if (year && date.year() < *year)
        date = QDate(*year, 1, 1);
    for (int k = 0; k < kSearchDays; ++k, date = date.addDays(1)) {
        if (year && date.year() > *year)
            break;
        if ((month && date.month() != *month) || (day && date.day() != *day)
            || (weekday && gregorianWeekday(date) != *weekday))
            continue;
        // Hours and minutes are listed in ascending order, and the first local moment strictly
        // after `after` wins. A time skipped by a forward jump still fires, at the first moment
        // after the jump.
        for (int h : hours)
            for (int m : minutes) {
                const QDateTime moment = localMoment(date, QTime(h, m, sec), zone);
                if (moment > after)
                    return moment;
            }
    }
    return std::nullopt;
}

// ---- Centre ----

NotificationCenter &NotificationCenter::current()
{
    auto &slot = currentSlot();
    if (!slot)
        slot = std::make_unique<NotificationCenter>(defaultPath());
    return *slot;
}

void NotificationCenter::setCurrent(std::unique_ptr<NotificationCenter> center) { currentSlot() = std::move(center); }

QString NotificationCenter::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Sorvane/notifications.json";
}

NotificationCenter::NotificationCenter(const QString &storePath, QObject *parent)
    : QObject(parent), m_path(storePath)
{
    // Each finished background write calls writeSnapshot() again, which starts the next write if
    // changes arrived in the meantime.
    connect(&m_lane, &BackgroundLane::finished, this, &NotificationCenter::writeSnapshot);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NotificationCenter::deliverDue);
    // On quit, the timer stops first so no timeout delivers during shutdown; then flush() writes
    // any outstanding change synchronously.
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, &m_timer, &QTimer::stop);
        connect(app, &QCoreApplication::aboutToQuit, this, &NotificationCenter::flush);
    }
    // Loading before rearm() lets the timer be set for the stored requests.
    load();
    rearm();
    // A click on one of our notifications; the name and the hint tell the desktop whose it is.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The string-based SLOT() connections need these handlers to be slots. Without a session bus,
    // clicks are never reported, but requests still fall due and emit delivered.
    if (bus.isConnected()) {
        bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, "ActionInvoked", this,
                    SLOT(onActionInvoked(uint,QString)));
        bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, "NotificationClosed", this,
                    SLOT(onNotificationClosed(uint,uint)));
        bus.connect(kNotifyService, kNotifyPath, kNotifyInterface, "ActivationToken", this,
                    SLOT(onActivationToken(uint,QString)));
    }
}

NotificationCenter::~NotificationCenter() { flush(); }

void NotificationCenter::load()
{
    atomicfile::removeLeftovers(m_path);
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        log::write("[NotificationCenter] Cannot read " + m_path);
        return;
    }
    const auto doc = json::parse(file.readAll());
    // A missing or malformed file leaves the centre empty with status NotDetermined, and the next
    // persist() overwrites the file whole.
    if (!doc || !doc->isObject()) {
        log::write("[NotificationCenter] Unreadable " + m_path + "; starting empty");
        return;
    }
    const QJsonObject root = doc->object();
    const QString status = root.value("authorization").toString();
    for (const auto &[value, name] : kStatusNames)
        if (status == QLatin1String(name))
            m_status = value;
    const QDateTime now = Clock::now();
    int dropped = 0;
    const QJsonArray stored = root.value("pending").toArray();
    // A later request with the same identifier replaces an earlier one, as add() does; marked
    // here and dropped in one pass, so a large file loads in linear time.
    QList<std::optional<NotificationRequest>> read;
    QHash<QString, qsizetype> latest;
    read.reserve(stored.size());
    // With stored A, B, A', the list becomes [-, B, A'] and latest maps A to 2, so m_pending ends
    // as B, A' in file order.
    for (const QJsonValue &element : stored) {
        auto request = requestFromJson(element);
        if (!request) {
            ++dropped;
            continue;
        }
        if (const auto seen = latest.constFind(request->identifier); seen != latest.cend())
            read[*seen].reset();
        latest.insert(request->identifier, read.size());
        read.append(std::move(request));
    }
    m_pending.reserve(latest.size());
    for (auto &request : read) {
        if (!request)
            continue;
        // Occurrences that passed while the app was not running are not delivered late.
        m_schedule.insert(request->identifier, Scheduled{now});
        m_pending.append(std::move(*request));
    }
    if (dropped > 0)
        log::write(QStringLiteral("[NotificationCenter] Skipped %1 unreadable requests").arg(dropped));
}

namespace {
// Serialises the whole state and writes it through atomicfile. It runs on the lane, or from
// flush() on the calling thread, and it touches only its arguments.
void writeFile(const QString &path, const QString &statusName, const QList<NotificationRequest> &pending)
{
    QJsonArray array;
    for (const NotificationRequest &r : pending)
        array.append(requestToJson(r));
    const QByteArray bytes = QJsonDocument(QJsonObject{{"authorization", statusName}, {"pending", array}}).toJson();
    QString error;
    if (!atomicfile::makePrivateFolder(QFileInfo(path).absolutePath()) || !atomicfile::write(path, bytes, &error))
        log::write("[NotificationCenter] Cannot save " + path + (error.isEmpty() ? QString() : ": " + error));
}
} // namespace

// Every change of a turn of the event loop is written once, off the main thread; while a write
// runs, later changes wait and only the newest state is written after it.
void NotificationCenter::persist()
{
    // m_dirty marks unsaved changes, and m_persistQueued keeps the queued writeSnapshot() to one
    // per turn. For example, add() followed by removePendingRequests() in one handler leads to a
    // single write.
    m_dirty = true;
    if (m_persistQueued)
        return;
    m_persistQueued = true;
    QMetaObject::invokeMethod(this, &NotificationCenter::writeSnapshot, Qt::QueuedConnection);
}

QString NotificationCenter::statusName() const
{
    for (const auto &[value, name] : kStatusNames)
        if (value == m_status)
            return QString::fromLatin1(name);
    return {};
}

void NotificationCenter::writeSnapshot()
{
    m_persistQueued = false;
    if (m_lane.busy() || !m_dirty)
        return; // the running write's completion starts the next one
    m_dirty = false;
    // The path, the status name and the pending list are captured by value, so the worker writes a
    // snapshot while the main thread goes on changing m_pending.
    m_lane.run([path = m_path, status = statusName(), pending = m_pending] { writeFile(path, status, pending); });
}

void NotificationCenter::flush()
{
    // Waiting for the lane first keeps an older background write from landing after this newer
    // synchronous one.
    m_lane.wait();
    if (m_dirty) {
        m_dirty = false;
        writeFile(m_path, statusName(), m_pending);
    }
}

// ---- Authorisation ----

void NotificationCenter::getAuthorizationStatus(const QObject *owner, std::function<void(AuthorizationStatus)> done) const
{
    // The status is captured at call time, and the callback runs on a later turn. With `owner` as
    // the timer's context, Qt drops the callback if the owner is destroyed first.
    QTimer::singleShot(0, owner ? owner : this, [done = std::move(done), status = m_status] { done(status); });
}

void NotificationCenter::requestAuthorization(AuthorizationOptions options, const QObject *owner,
                                              std::function<void(bool)> done)
{
    const QObject *context = owner ? owner : this;
    // Every reply is deferred to a later turn and skipped if its context object is gone, including
    // the replies that are answered at once below.
    auto reply = [guard = QPointer<const QObject>(context), done = std::move(done)](bool granted) {
        if (guard)
            QTimer::singleShot(0, guard.data(), [done, granted] { done(granted); });
    };
    // Denied, Authorized and Ephemeral answer without asking, and only Authorized and Ephemeral
    // count as granted.
    if (m_status != AuthorizationStatus::NotDetermined && m_status != AuthorizationStatus::Provisional) {
        reply(m_status == AuthorizationStatus::Authorized || m_status == AuthorizationStatus::Ephemeral);
        return;
    }
    // Requests made while a prompt is open join m_waiting and share its one answer; m_asking keeps
    // a second prompt from opening.
    m_waiting.append(std::move(reply));
    if (m_asking)
        return;
    m_asking = true;
    if (m_prompt) {
        // The QPointer drops an answer that arrives after this centre is destroyed.
        m_prompt(options, [self = QPointer<NotificationCenter>(this)](bool granted) {
            if (self)
                self->settleAuthorization(granted);
        });
    } else {
        // Without a prompt, the stored default decides one turn later, so the answer still comes
        // after requestAuthorization() returns.
        QTimer::singleShot(0, this, [this] { settleAuthorization(m_decisionWithoutPrompt); });
    }
}

void NotificationCenter::settleAuthorization(bool granted)
{
    if (!m_asking)
        return; // a prompt that answers twice
    m_asking = false;
    // Any answer turns NotDetermined or Provisional into Authorized or Denied, and the result is
    // saved.
    m_status = granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
    persist();
    // Taking the list out empties m_waiting for the next prompt; each reply only posts its
    // callback, which runs on a later turn.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &reply : waiting)
        reply(granted);
}

void NotificationCenter::setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
void NotificationCenter::setDecisionWithoutPrompt(bool granted) { m_decisionWithoutPrompt = granted; }

// Sets the status directly, without prompting and without answering any waiting requests.
void NotificationCenter::setAuthorizationStatus(AuthorizationStatus status)
{
    m_status = status;
    persist();
}

// ---- Requests ----

void NotificationCenter::removePendingRequests(const QStringList &identifiers)
{
    // m_schedule entries are removed for every identifier given, pending or not. The file and the
    // timer change only when a request was actually removed.
    const qsizetype removed = m_pending.removeIf(
        [&](const NotificationRequest &r) { return identifiers.contains(r.identifier); });
    for (const QString &id : identifiers)
        m_schedule.remove(id);
    if (removed > 0) {
        persist();
        rearm();
    }
}

void NotificationCenter::add(const NotificationRequest &request)
{
    // An empty identifier is ignored, as it is in load(), which rejects requests without one.
    if (request.identifier.isEmpty())
        return;
    m_pending.removeIf([&](const NotificationRequest &r) { return r.identifier == request.identifier; });
    m_pending.append(request);
    // Setting searchFrom to now means only occurrences after this call count, so a time earlier
    // today is not delivered.
    m_schedule.insert(request.identifier, Scheduled{Clock::now()});
    persist();
    rearm();
}

std::optional<QDateTime> NotificationCenter::nextDelivery() const
{
    const QTimeZone zone = Clock::timeZone();
    std::optional<QDateTime> earliest;
    for (const NotificationRequest &r : m_pending) {
        // Each request's searchFrom is used, not now, so an occurrence that passed since the last
        // deliverDue() still counts. It gives a past moment, which rearm() turns into an immediate
        // timeout.
        const auto next = r.trigger.nextFireDate(m_schedule.value(r.identifier).searchFrom, zone);
        if (next && (!earliest || *next < *earliest))
            earliest = next;
    }
    return earliest;
}

void NotificationCenter::deliverDue()
{
    const QDateTime now = Clock::now();
    const QTimeZone zone = Clock::timeZone();
    QList<NotificationRequest> due;
    QStringList finished;
    for (const NotificationRequest &r : std::as_const(m_pending)) {
        // operator[] creates an entry with an invalid searchFrom for a request without one, and
        // that is set to now before searching.
        Scheduled &s = m_schedule[r.identifier];
        if (!s.searchFrom.isValid())
            s.searchFrom = now;
        const auto next = r.trigger.nextFireDate(s.searchFrom, zone);
        if (!next) {
            if (!r.trigger.repeats)
                finished.append(r.identifier); // can never fire again
            continue;
        }
        if (*next > now)
            continue;
        due.append(r);
        s.searchFrom = now; // occurrences missed while asleep are delivered once
        if (!r.trigger.repeats)
            finished.append(r.identifier);
    }
    // Finished requests leave m_pending and m_schedule before rearm(), so the timer is computed
    // only from the requests still pending.
    if (!finished.isEmpty()) {
        m_pending.removeIf([&](const NotificationRequest &r) { return finished.contains(r.identifier); });
        for (const QString &id : std::as_const(finished))
            m_schedule.remove(id);
        persist();
    }
    rearm();
    // Last, since a receiver of `delivered` may add or remove requests.
    for (const NotificationRequest &r : std::as_const(due))
        send(r);
}

void NotificationCenter::rearm()
{
    const auto next = nextDelivery();
    if (!next) {
        m_timer.stop();
        return;
    }
    // A past moment clamps to 0 and fires on the next turn. A moment more than an hour ahead waits
    // an hour, after which deliverDue() finds nothing due and rearms, so a request five hours off
    // wakes the timer five times. The cap also keeps the value within int.
    const qint64 wait = std::clamp<qint64>(Clock::now().msecsTo(*next), 0, kLongestWaitMs);
    m_timer.start(int(wait));
}

void NotificationCenter::send(const NotificationRequest &request)
{
    // delivered is emitted before the bus check, so it fires even when there is no desktop
    // session.
    emit delivered(request.identifier);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return; // no desktop session: nothing to show it on
    QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyInterface, "Notify");
    // The desktop-entry hint lets the desktop's own per-app notification switch find us.
    QVariantMap hints{{"desktop-entry", QStringLiteral(SORVANE_APP_ID)}};
    if (!request.content.defaultSound)
        hints.insert("suppress-sound", true);
    // Notify takes the app name, a replaces id (0 asks for a new notification), the icon, the
    // summary, the body, the actions as key/label pairs, the hints, and an expiry of -1 for the
    // server's default.
    call << kAppName << uint(0) << QStringLiteral(SORVANE_APP_ID) << request.content.title << request.content.body
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    // A missing or failing notification service is not the listener's concern; the reply
    // only tells which id a click will name.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier = request.identifier](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        // The returned id is remembered so that a later ActionInvoked for it maps back to the
        // request identifier. A failed call leaves no entry, and any click on it is ignored.
        if (!reply.isError())
            m_shown.insert(reply.value(), identifier);
        w->deleteLater();
    });
}

void NotificationCenter::onActionInvoked(uint id, const QString &actionKey)
{
    // The token is taken out for any action on the id, so it never outlives the click it came
    // with. Only the default action on a notification still in m_shown emits activated.
    const QString token = m_tokens.take(id);
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend() || actionKey != QLatin1String("default"))
        return;
    emit activated(*shown, token);
}

void NotificationCenter::onActivationToken(uint id, const QString &token)
{
    // Tokens for ids this centre did not show are ignored.
    if (m_shown.contains(id))
        m_tokens.insert(id, token);
}

void NotificationCenter::onNotificationClosed(uint id, uint)
{
    // Closing forgets the id, so any later signal naming it is ignored.
    m_shown.remove(id);
    m_tokens.remove(id);
}

} // namespace sorvane
