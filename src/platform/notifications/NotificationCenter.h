#pragma once

#include "platform/storage/BackgroundLane.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace sorvane {

enum class AuthorizationStatus { NotDetermined, Denied, Authorized, Provisional, Ephemeral };

struct NotificationContent {
    QString title;
    QString body;
    bool defaultSound = true;

    bool operator==(const NotificationContent &) const = default;
};

// Calendar components read in the local time zone; a trigger fires at every moment whose
// local date and time show all the given components (weekday: 1 = Sunday ... 7 = Saturday).
// Components below the smallest given one count as 0, so {hour 20} is 20:00:00 daily.
struct CalendarTrigger {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> weekday;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    bool repeats = false;

    bool operator==(const CalendarTrigger &) const = default;

    // The first moment strictly after `after` at which the trigger fires, in `zone`.
    std::optional<QDateTime> nextFireDate(const QDateTime &after, const QTimeZone &zone) const;
};

struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    CalendarTrigger trigger;

    bool operator==(const NotificationRequest &) const = default;
};

// The moment at which a wall clock in `zone` shows `time` on `date`: the earlier one when the
// clock shows it twice, the first existing moment after it when the clock skips it.
QDateTime localMoment(const QDate &date, const QTime &time, const QTimeZone &zone);

// The app's own notification centre: the listener's decision on notifications and the
// pending requests, kept in one JSON file (written whole and atomically on a background lane,
// once for all the changes made in one turn of the event loop), and delivery of due requests
// through org.freedesktop.Notifications while the app runs, under the app's name, icon and
// desktop entry, with a default action that tells the app it was clicked.
// Completions run later on the main thread and are dropped when their owner is gone.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    enum AuthorizationOption { Alert = 0x1, Sound = 0x2, Badge = 0x4 };
    Q_DECLARE_FLAGS(AuthorizationOptions, AuthorizationOption)

    // The app's centre (<XDG data>/Sorvane/notifications.json), or the one installed.
    static NotificationCenter &current();
    static void setCurrent(std::unique_ptr<NotificationCenter> center);
    static QString defaultPath();
    // The name the desktop shows for our notifications.
    static const QString kAppName;

    explicit NotificationCenter(const QString &storePath, QObject *parent = nullptr);
    ~NotificationCenter() override;

    // ---- Authorisation ----
    AuthorizationStatus authorizationStatus() const { return m_status; }
    void getAuthorizationStatus(const QObject *owner, std::function<void(AuthorizationStatus)> done) const;

    // The first request (and one while only provisional) asks the listener; later ones
    // answer with the decision already made.
    void requestAuthorization(AuthorizationOptions options, const QObject *owner, std::function<void(bool granted)> done);

    // The listener's prompt: shows the question and calls `answer` once with the decision.
    using Prompt = std::function<void(AuthorizationOptions options, std::function<void(bool granted)> answer)>;
    void setPrompt(Prompt prompt);
    // The answer given while no prompt is installed.
    void setDecisionWithoutPrompt(bool granted);
    // Changed outside the app's own request (the desktop stand-in for the system settings).
    void setAuthorizationStatus(AuthorizationStatus status);

    // ---- Requests ----
    QList<NotificationRequest> pendingRequests() const { return m_pending; }
    void removePendingRequests(const QStringList &identifiers);
    // Adds the request; one with the same identifier is replaced.
    void add(const NotificationRequest &request);

    // Sends every request that is due now and sets the timer for the next one; the timer
    // calls it, tests call it after moving the clock.
    void deliverDue();
    // When the next request is due, if any.
    std::optional<QDateTime> nextDelivery() const;

    // Blocks until every change is in the file (also on quit and destruction).
    void flush();

signals:
    // A request fell due; it goes to the desktop's notification service when there is one.
    void delivered(const QString &identifier);
    // The listener clicked a notification we showed (its default action); the token, when the
    // server sent one, lets the window take the focus.
    void activated(const QString &identifier, const QString &activationToken);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onActivationToken(uint id, const QString &token);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Scheduled {
        QDateTime searchFrom; // occurrences after this moment are still to come
    };
    void load();
    void persist();
    void writeSnapshot();
    QString statusName() const;
    void rearm();
    void send(const NotificationRequest &request);
    void settleAuthorization(bool granted);

    QString m_path;
    AuthorizationStatus m_status = AuthorizationStatus::NotDetermined;
    QList<NotificationRequest> m_pending;
    QHash<QString, Scheduled> m_schedule;
    Prompt m_prompt;
    bool m_decisionWithoutPrompt = true;
    bool m_asking = false;
    QList<std::function<void(bool)>> m_waiting;
    QTimer m_timer;
    bool m_persistQueued = false; // a write is queued for the end of this turn
    bool m_dirty = false;         // changes not yet handed to a write
    BackgroundLane m_lane;
    QHash<uint, QString> m_shown; // the desktop's id -> our identifier, until it is closed
    QHash<uint, QString> m_tokens; // sent just before the click it belongs to
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NotificationCenter::AuthorizationOptions)

} // namespace sorvane
