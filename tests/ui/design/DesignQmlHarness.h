#pragma once

// A window with an engine that knows Sorvane.Design, for component tests and the gallery.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorvane::test {

class DesignQmlHarness {
public:
    DesignQmlHarness(int width = 390, int height = 844)
    {
        // Offscreen has no GL context; under Xvfb the default (GL) renderer is used.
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

    ~DesignQmlHarness()
    {
        delete root;
        window.reset();
    }

    // Builds `qml` (a document importing Sorvane.Design) into the window and shows it.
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
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return root;
    }

    template <typename T = QObject>
    T *find(const char *objectName) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(objectName)) : nullptr;
    }

    void click(QQuickItem *item, QPointF at = {-1, -1})
    {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;
};

} // namespace sorvane::test
