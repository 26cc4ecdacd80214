#pragma once

// The shared QML harness for the sign-in and onboarding screens: builds one screen with its
// `appState`, finds visible items by name, taps them and fills fields.
#include "QmlHarness.h"

namespace sorvane::test {

class OnboardingHarness : public QmlHarness {
public:
    explicit OnboardingHarness(int width = 390, int height = 844) : QmlHarness(width, height) {}

    // `Type { }` of Sorvane.Onboarding, filling the window, with `appState` set.
    QQuickItem *show(const char *type, QObject *appState)
    {
        const QByteArray qml = QByteArray("import QtQuick\nimport Sorvane.Onboarding\n") + type + " {}\n";
        return load(qml, false,
                    {{QStringLiteral("appState"), QVariant::fromValue(appState)},
                     {QStringLiteral("width"), window->width()},
                     {QStringLiteral("height"), window->height()}});
    }

    // The first visible item with that object name in the visual tree.
    QQuickItem *find(const QString &name) const { return named(name); }

    // Waits until the item is there and tappable (visible, settled after a transition).
    QQuickItem *waitFor(const QString &name, int timeoutMs = 15000) const
    {
        QQuickItem *item = nullptr;
        const bool ready = QTest::qWaitFor([&] { return (item = find(name)) != nullptr && !inStackTransition(item); }, timeoutMs);
        return ready ? item : nullptr;
    }

    bool tap(const QString &name)
    {
        QQuickItem *item = waitFor(name);
        if (!item) {
            ADD_FAILURE() << "no item " << name.toStdString();
            return false;
        }
        click(item);
        return true;
    }

    // Types into a SorvaneField by setting its text, as typing would.
    void enter(const QString &field, const QString &text)
    {
        QQuickItem *item = waitFor(field);
        ASSERT_TRUE(item) << field.toStdString();
        item->setProperty("text", text);
    }

    QString textOf(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // Saves what the window shows.
    QString save(const QString &fileName)
    {
        const QString path = artifactPath(fileName);
        EXPECT_TRUE(grab().save(path)) << path.toStdString();
        return path;
    }
};

} // namespace sorvane::test
