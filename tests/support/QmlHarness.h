#pragma once

// A window with an engine that knows the app's QML modules, for screen and component tests:
// builds a document into the window, finds items by object name, clicks and types into them,
// and saves pictures. Every QML warning is kept, so a test can insist on none.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace sorvane::test {

// Where pictures go: build/artifacts, or $SORVANE_ARTIFACTS.
inline QString artifactsDir()
{
    QString dir = qEnvironmentVariable("SORVANE_ARTIFACTS");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// Whether a navigation stack round the item (anything with a depth that can be busy) is moving
// its screens: a tap meanwhile lands where the screen was or is about to be.
inline bool inStackTransition(const QQuickItem *item)
{
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up->property("depth").isValid() && up->property("busy").toBool())
            return true;
    return false;
}

// The first visible item with this object name, searched breadth-first from `root`.
// Turns a mouse wheel over a point of the window: `steps` notches, down when negative, each
// `apartMs` after the last, as a real wheel's come: a view works out how fast it is turned
// from their times (quick notches scroll further).
inline void wheelNotches(QQuickWindow *window, QPointF at, int steps, int apartMs = 20)
{
    static ulong stamp = 1000;
    for (int i = 0; i < std::abs(steps); ++i) {
        stamp += ulong(apartMs);
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, steps < 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(stamp);
        QGuiApplication::sendEvent(window, &event);
    }
}

inline QQuickItem *visibleItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == name && item->isVisible())
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

// Waits for a sliding sheet (its `open` flag, its `contentItem` filling the panel) to finish
// moving: open, the panel's foot rests on the sheet's; closed, the sheet is gone. Its rows are
// where a picture or a tap expects them only then. A spring ends exactly on its target, but
// creeps within a hundredth of a point of it for a while first.
inline bool sheetAtRest(QQuickItem *sheet, int timeoutMs = 15000)
{
    return sheet && QTest::qWaitFor([sheet] {
        if (!sheet->property("open").toBool())
            return !sheet->isVisible();
        const auto *content = sheet->property("contentItem").value<QQuickItem *>();
        return content && qAbs(content->mapToItem(sheet, QPointF(0, content->height())).y() - sheet->height()) < 1e-6;
    }, timeoutMs);
}

class QmlHarness {
public:
    explicit QmlHarness(int width = 390, int height = 844)
    {
        // Offscreen has no GL context; under Xvfb the default (GL) renderer is used.
        static const bool chosen = [] {
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
            return true;
        }();
        Q_UNUSED(chosen);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // A binding that throws or a type that does not resolve is a fault of the screen.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                warnings.append(e.toString());
        });
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
    }

    QmlHarness(const QmlHarness &) = delete;
    QmlHarness &operator=(const QmlHarness &) = delete;

    virtual ~QmlHarness() { tearDown(); }

    // Builds `qml` into the window and shows it. With `fill` the root takes the window's size;
    // `initial` properties are set before the root's bindings first run.
    QQuickItem *load(const QByteArray &qml, bool fill = true, const QVariantMap &initial = {})
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Root.qml")));
        QObject *object = initial.isEmpty() ? component.create() : component.createWithInitialProperties(initial);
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
        if (fill)
            root->setSize(window->size());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return root;
    }

    // Builds `qml` inside the window from the start, as the app does, filling it: a sheet finds
    // the window's popup layer while it is made, and opens there rather than drawn inside the
    // page.
    QQuickItem *loadInWindow(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Root.qml")));
        QObject *object = component.beginCreate(engine.rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            ADD_FAILURE() << component.errorString().toStdString();
            delete object;
            return nullptr;
        }
        item->setParentItem(window->contentItem());
        item->setSize(window->size());
        component.completeCreate();
        root = item;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return item;
    }

    // A QObject descendant of the root.
    template <typename T = QObject>
    T *find(const QString &objectName) const
    {
        return root ? root->findChild<T *>(objectName) : nullptr;
    }

    // Items of the whole window (popups and list rows included) in tree order.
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

    // The first item of the visual tree with that object name (pushed screens and list rows
    // are not QObject children of their view).
    QQuickItem *named(const QString &objectName, bool visibleOnly = true) const
    {
        const auto found = items([&](QQuickItem *i) {
            return i->objectName() == objectName && (!visibleOnly || i->isVisible());
        });
        return found.isEmpty() ? nullptr : found.first();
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

    // Lets bindings, layouts and animations settle.
    void settle(int ms = 350) { QTest::qWait(ms); }

    QImage grab() { return window->grabWindow(); }

    static QString artifactPath(const QString &fileName) { return QDir(artifactsDir()).absoluteFilePath(fileName); }

    // Whether a thin horizontal line drawn at `sceneRect` shows `colour` (each channel within
    // `tolerance`) across most of its width, on one of the device-pixel rows it covers.
    static bool lineHolds(const QImage &image, const QRectF &sceneRect, const QColor &colour, int tolerance = 6)
    {
        const qreal dpr = image.devicePixelRatio();
        const int left = int(std::ceil(sceneRect.left() * dpr)) + 1;
        const int right = int(std::floor(sceneRect.right() * dpr)) - 1;
        const int top = int(std::floor(sceneRect.top() * dpr));
        const int bottom = std::max(top, int(std::ceil(sceneRect.bottom() * dpr)) - 1);
        if (right <= left)
            return false;
        for (int y = top; y <= bottom && y < image.height(); ++y) {
            int matching = 0;
            for (int x = left; x <= right; ++x) {
                const QColor c = image.pixelColor(x, y);
                matching += std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                            && std::abs(c.blue() - colour.blue()) <= tolerance;
            }
            if (matching * 10 >= (right - left + 1) * 9)
                return true;
        }
        return false;
    }

    // Saves what the window shows as <artifacts>/<name>.png.
    bool saveShot(const QString &name) { return grab().save(artifactPath(name + QStringLiteral(".png"))); }

protected:
    // The root goes before the window, and both before the engine.
    void tearDown()
    {
        delete root;
        root = nullptr;
        window.reset();
    }

public:
    QStringList warnings;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;
};

} // namespace sorvane::test
