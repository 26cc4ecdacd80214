#pragma once

// A window with an engine that knows the app's QML modules, for the screens' tests and
// screenshots. Every QML warning is kept, so a test can insist on none.
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace sorvane::test {

class LibraryQmlHarness {
public:
    explicit LibraryQmlHarness(int width = 390, int height = 844)
    {
        static const bool chosen = [] {
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return true;
        }();
        Q_UNUSED(chosen);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings.append(e.toString());
        });
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
    }

    ~LibraryQmlHarness()
    {
        delete root;
        window.reset();
    }

    // Builds the document into the window, filling it, and shows it.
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

    // Items of the whole window (popups included) in tree order.
    QList<QQuickItem *> items(const std::function<bool(QQuickItem *)> &pred) const
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (pred(item))
                out.append(item);
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return out;
    }

    QQuickItem *named(const QString &objectName, bool visibleOnly = true) const
    {
        const auto found = items([&](QQuickItem *i) {
            return i->objectName() == objectName && (!visibleOnly || i->isVisible());
        });
        return found.isEmpty() ? nullptr : found.first();
    }

    // Visible text items showing exactly `text`.
    QList<QQuickItem *> texts(const QString &text) const
    {
        return items([&](QQuickItem *i) {
            return i->isVisible() && i->property("text").toString() == text && i->inherits("QQuickText");
        });
    }

    void click(QQuickItem *item, QPointF at = {-1, -1})
    {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
    }

    // Types Latin-1 text into the focused item, key by key.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }

    // Scrolls the flickable that holds `item` so the item is in view.
    void reveal(QQuickItem *item)
    {
        for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto *content = p->property("contentItem").value<QQuickItem *>();
            const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal most = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp<qreal>(y - p->height() / 3, 0, most));
            return;
        }
    }

    // Lets bindings, layouts and animations settle.
    void settle(int ms = 350) { QTest::qWait(ms); }

    QImage grab() { return window->grabWindow(); }

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;
    QStringList warnings;
};

inline QString artifactsDir()
{
    QString dir = qEnvironmentVariable("SORVANE_ARTIFACTS");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + "/../artifacts";
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

} // namespace sorvane::test
