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

namespace {

// AppState's own log-out once the account flows provide it; until then the same steps without
// the backend client's tokens.
template <typename State>
void logOutOf(State &state)
{
    if constexpr (requires { state.logOut(); }) {
        state.logOut();
    } else {
        state.forgetSession();
        state.setUser(UserProfile());
        state.setLoggedIn(false);
    }
}

} // namespace

void logOut(AppState &state) { logOutOf(state); }

} // namespace sorvane::AccountCalls
