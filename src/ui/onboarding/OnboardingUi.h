#pragma once

#include <QFont>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace sorvane {

// What the sign-in and onboarding screens need beside the design system: the serif face of
// their headings, their fixed texts and the legal pages.
class OnboardingUi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString usernameHint READ usernameHint CONSTANT)

public:
    using QObject::QObject;

    // The serif heading face at a pixel size, medium weight.
    Q_INVOKABLE static QFont serif(qreal pixelSize);
    // The sans face (Inter) at a pixel size and weight.
    Q_INVOKABLE static QFont sans(qreal pixelSize, int weight);

    Q_INVOKABLE static QUrl termsURL();
    Q_INVOKABLE static QUrl privacyURL();
    // Hands the address to the desktop, which opens it outside the app.
    Q_INVOKABLE static void openExternally(const QUrl &url);
    // Tests see the addresses instead; an empty opener restores the desktop's.
    using Opener = std::function<void(const QUrl &)>;
    static void setOpener(Opener opener);

    static QString usernameHint();
};

} // namespace sorvane
