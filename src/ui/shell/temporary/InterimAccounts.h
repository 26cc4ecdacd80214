#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Interim session handling for the stand-in sign-in and profile screens, until the account
// flows exist: a sign-up or log-in signs the listener in for this run (nothing is stored,
// nothing reaches the backend); log-out signs out the way the real one does (the library
// and everything else stay).
class InterimAccounts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // False (and nothing changes) when the e-mail is not an address or a field is empty.
    Q_INVOKABLE static bool signIn(QObject *appState, const QString &name, const QString &email,
                                   const QString &password);
    Q_INVOKABLE static void logOut(QObject *appState);
    // False when the username is not valid.
    Q_INVOKABLE static bool completeProfile(QObject *appState, const QString &username, const QString &bio);
};

} // namespace sorvane
