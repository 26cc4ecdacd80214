#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Interim session handling for the stand-in sign-in screen, until the account flows exist:
// signing up creates a local e-mail account (or signs into the one with that address and
// password) and signs in, with nothing sent to the backend; log-out signs out the way the real
// one does (the library and everything else stay).
class InterimAccounts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The text to show under the form, empty when signed in.
    Q_INVOKABLE static QString signIn(QObject *appState, const QString &name, const QString &email,
                                      const QString &password);
    Q_INVOKABLE static void logOut(QObject *appState);
};

} // namespace sorvane
