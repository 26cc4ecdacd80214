#include "InterimAccounts.h"

#include "state/AppState.h"

namespace sorvane {

bool InterimAccounts::signIn(QObject *appState, const QString &name, const QString &email, const QString &password)
{
    auto *state = qobject_cast<AppState *>(appState);
    const std::optional<QString> address = AppState::cleanEmail(email);
    if (!state || !address || !AppState::isValidEmail(*address) || password.isEmpty())
        return false;
    UserProfile profile;
    profile.name = AppState::cleanText(name, AppState::kNameMax);
    if (profile.name.isEmpty())
        profile.name = address->section(QLatin1Char('@'), 0, 0);
    profile.email = *address;
    state->setUser(profile);
    state->setLoggedIn(true);
    return true;
}

void InterimAccounts::logOut(QObject *appState)
{
    auto *state = qobject_cast<AppState *>(appState);
    if (!state)
        return;
    state->forgetSession();
    state->setUser(UserProfile());
    state->setLoggedIn(false);
}

bool InterimAccounts::completeProfile(QObject *appState, const QString &username, const QString &bio)
{
    auto *state = qobject_cast<AppState *>(appState);
    const QString cleaned = AppState::cleanUsername(username);
    if (!state || !AppState::isValidUsername(cleaned))
        return false;
    UserProfile profile = state->user();
    profile.username = cleaned;
    profile.bio = AppState::cleanText(bio, AppState::kBioMax);
    state->setUser(profile);
    return true;
}

} // namespace sorvane
