#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Interim sign-in for the stand-in sign-in screen, until the account flows exist: signing up
// creates a local e-mail account (or signs into the one with that address and password) and
// signs in, with nothing sent to the backend.
class InterimAccounts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The text to show under the form, empty when signed in.
    Q_INVOKABLE static QString signIn(QObject *appState, const QString &name, const QString &email,
                                      const QString &password);
};

} // namespace sorvane
