#include "AccountCalls.h"

#include "state/AppState.h"

namespace sorvane::AccountCalls {

std::optional<QString> updateProfile(AppState &state, const QString &name, const QString &username, const QString &bio)
{
    const ProfileResult result = state.updateProfile(name, username, bio);
    if (result.ok())
        return std::nullopt;
    return result.error();
}

void changePassword(AppState &state, const QString &password, const QObject *owner, Done done)
{
    state.changePassword(password, owner, [done = std::move(done)](const ProfileResult &result) {
        done(result.ok() ? std::nullopt : std::optional<QString>(result.error()));
    });
}

// Interim until the account flows join AppState: the same steps as their log-out, without
// the backend client's tokens (nothing holds them yet).
void logOut(AppState &state)
{
    state.forgetSession();
    state.setUser(UserProfile());
    state.setLoggedIn(false);
}

} // namespace sorvane::AccountCalls
