#pragma once

// A phone-sized window whose engine knows the app's QML modules, with the fixture's state and
// player as the context properties `testState` and `testPlayer`.
#include "BrowseFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

namespace sorvane::test {

class BrowseQmlHarness {
public:
    explicit BrowseQmlHarness(BrowseFixture &fixture, int width = 390, int height = 844) : fixture(fixture)
    {
        static const bool chosen = [] {
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return true;
        }();
        Q_UNUSED(chosen);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty("testState", fixture.state.get());
        engine.rootContext()->setContextProperty("testPlayer", fixture.rig.player.get());
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
        fixture.rig.player->setChromeHeight(0);
        // A binding that throws or a type that does not resolve is a fault of the screen.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings.append(e.toString());
        });
    }

    ~BrowseQmlHarness()
    {
        delete root;
        window.reset();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    }

    QQuickItem *load(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Root.qml")));
        QObject *object = component.create();
        if (!object) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root = qobject_cast<QQuickItem *>(object);
        if (!root) {
            ADD_FAILURE() << "root is not an item";
            delete object;
            return nullptr;
        }
        root->setParentItem(window->contentItem());
        root->setSize(window->size());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return root;
    }

    template <typename T = QObject>
    T *find(const QString &objectName) const
    {
        return root ? root->findChild<T *>(objectName) : nullptr;
    }

    void click(QQuickItem *item, QPointF at = {-1, -1})
    {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }

    static QString artifactsDir()
    {
        QString dir = qEnvironmentVariable("SORVANE_ARTIFACTS");
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath() + "/../artifacts";
        QDir().mkpath(dir);
        return QDir(dir).absolutePath();
    }

    bool saveShot(const QString &name)
    {
        const QImage image = window->grabWindow();
        return image.save(artifactsDir() + "/" + name + ".png");
    }

    BrowseFixture &fixture;
    QStringList warnings;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;
};

} // namespace sorvane::test
