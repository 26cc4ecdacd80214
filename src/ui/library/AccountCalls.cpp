#include "AccountCalls.h"

#include "state/AppState.h"

#include <QTimer>

namespace sorvane::AccountCalls {

// Interim bodies until the account operations join AppState: every backend-bound call fails
// the way it does without a backend session.

std::optional<QString> updateProfile(AppState &, const QString &, const QString &, const QString &)
{
    return QStringLiteral("The account database is unavailable");
}

void changePassword(AppState &, const QString &, const QObject *owner, Done done)
{
    QTimer::singleShot(0, owner, [done = std::move(done)] { done(QStringLiteral("Not signed in")); });
}

void uploadAvatar(AppState &, const QByteArray &, const QObject *owner, std::function<void(bool)> done)
{
    QTimer::singleShot(0, owner, [done = std::move(done)] { done(false); });
}

void logOut(AppState &state)
{
    state.forgetSession();
    state.setUser(UserProfile());
    state.setLoggedIn(false);
}

} // namespace sorvane::AccountCalls
