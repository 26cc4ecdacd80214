#pragma once

// A phone-sized window whose engine knows the app's QML modules, for the sign-in and
// onboarding screens: builds one screen with its `appState`, finds items in the visual tree,
// taps them and saves pictures.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorvane::test {

class OnboardingHarness {
public:
    explicit OnboardingHarness(int width = 390, int height = 844)
    {
        static const bool chosen = [] {
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return true;
        }();
        Q_UNUSED(chosen);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
    }

    ~OnboardingHarness()
    {
        delete root;
        window.reset();
    }

    // `Type { }` of Sorvane.Onboarding, filling the window, with `appState` set.
    QQuickItem *show(const char *type, QObject *appState)
    {
        const QByteArray qml = QByteArray("import QtQuick\nimport Sorvane.Onboarding\n") + type + " {}\n";
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Screen.qml")));
        QObject *object = component.createWithInitialProperties(
            {{QStringLiteral("appState"), QVariant::fromValue(appState)},
             {QStringLiteral("width"), window->width()},
             {QStringLiteral("height"), window->height()}});
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root = qobject_cast<QQuickItem *>(object);
        root->setParentItem(window->contentItem());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return root;
    }

    // The first visible item with that object name, searched through the visual tree (pushed
    // screens are not QObject children of the stack).
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const
    {
        QQuickItem *start = from ? from : window->contentItem();
        if (start->objectName() == name && start->isVisible())
            return start;
        for (QQuickItem *child : start->childItems())
            if (QQuickItem *hit = find(name, child))
                return hit;
        return nullptr;
    }

    // Waits until the item is there and tappable (visible, settled after a transition).
    QQuickItem *waitFor(const QString &name, int timeoutMs = 3000) const
    {
        QQuickItem *item = nullptr;
        QTest::qWaitFor([&] { return (item = find(name)) != nullptr; }, timeoutMs);
        return item;
    }

    bool tap(const QString &name)
    {
        QQuickItem *item = waitFor(name);
        if (!item) {
            ADD_FAILURE() << "no item " << name.toStdString();
            return false;
        }
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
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

    // Where pictures go: build/artifacts, or $SORVANE_ARTIFACTS.
    static QString artifactPath(const QString &fileName)
    {
        QString dir = qEnvironmentVariable("SORVANE_ARTIFACTS");
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
        QDir().mkpath(dir);
        return QDir(dir).absoluteFilePath(fileName);
    }

    // Saves what the window shows.
    QString save(const QString &fileName)
    {
        const QString path = artifactPath(fileName);
        EXPECT_TRUE(window->grabWindow().save(path)) << path.toStdString();
        return path;
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;
};

} // namespace sorvane::test
