/*
 * Signs a listener in on this device alone: it checks the address and password, then either
 * matches an existing local account's salted hash or creates and saves a new account, and finally
 * records the session and marks the app state signed in. Every failure comes back as the text to
 * show, and an empty string means success.
 */
#include "InterimAccounts.h"

#include "state/Account.h"
#include "state/AppState.h"

#include <QDateTime>

namespace sorvane {

QString InterimAccounts::signIn(QObject *appState, const QString &name, const QString &email, const QString &password)
{
    auto *state = qobject_cast<AppState *>(appState);
    AccountStore *store = state ? state->accountStore() : nullptr;
    if (!store)
        return QStringLiteral("Accounts are unavailable on this device.");
    const std::optional<QString> address = AppState::cleanEmail(email);
    if (!address || !AppState::isValidEmail(*address))
        return QStringLiteral("Enter a valid email address.");
    if (!AppState::isStrongPassword(password))
        return QStringLiteral("Use at least %1 characters for your password.").arg(AppState::kPasswordMin);

    AccountRef account = store->fetchByEmail(*address);
    if (account) {
        // A stored account with an empty hash never matches, whatever password is typed.
        if (account->passwordHash.isEmpty()
            || Account::hashPassword(password, account->salt) != account->passwordHash)
            return QStringLiteral("Incorrect email or password.");
    } else {
        QString cleanName = AppState::cleanText(name, AppState::kNameMax);
        if (cleanName.isEmpty())
            cleanName = QStringLiteral("Listener");
        const QString salt = Account::makeSalt();
        account = std::make_shared<Account>(*address, cleanName, QString(), QString(),
                                            Account::hashPassword(password, salt), salt, std::nullopt,
                                            QStringLiteral("email"), QDateTime::currentDateTimeUtc());
        store->insert(account);
        // A failed save returns its message before the session is touched, so the app stays signed
        // out.
        if (const auto error = store->save())
            return error->message;
    }
    // Reached only after a matching password or a saved new account.
    state->saveSession(account->email);
    state->setUser(account->profile());
    state->setLoggedIn(true);
    return {};
}

} // namespace sorvane
