// Browsing as a listener does it, to see what it leaves in memory: the app starts as `main`
// starts it (signed-in profile from seed_profile, services from SORVANE_ENDPOINTS), rests on
// Home, then runs eight searches each scrolled to its end, opens and leaves a dozen album and
// artist pages, goes back to Home and rests again. It prints the tree memory (each physical
// page once, by bench/tree_memory.py) at rest on Home before and after, and the growth.
// Usage: browse_walk path/to/tree_memory.py   (run by bench/floor.sh, under Xvfb)
#include "SorvaneApp.h"
#include "Typography.h"
#include "platform/artwork/ArtworkLoader.h"
#include "platform/endpoints/Endpoints.h"
#include "platform/memory/MemoryReturn.h"
#include "platform/web/WebEngineScriptHost.h"
#include "state/AppState.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <malloc.h>
#include <functional>

using namespace sorvane;

namespace {
QString g_memoryTool;

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Tree memory in KiB: total, main process.
std::pair<long, long> treeMemory()
{
    QProcess tool;
    tool.start(QStringLiteral("python3"), {g_memoryTool, QString::number(QCoreApplication::applicationPid())});
    tool.waitForFinished(60000);
    const QList<QByteArray> parts = tool.readAllStandardOutput().trimmed().split(' ');
    return {parts.value(0).toLong(), parts.value(1).toLong()};
}

QQuickItem *findIn(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findIn(child, name))
            return found;
    return nullptr;
}

// The tappable tiles (items with a callable `action`) under an item, in tree order.
void collectActions(QQuickItem *from, QList<QQuickItem *> &out)
{
    if (!from)
        return;
    const QVariant action = from->property("action");
    if (action.isValid() && action.value<QJSValue>().isCallable())
        out.append(from);
    for (QQuickItem *child : from->childItems())
        collectActions(child, out);
}

QObject *searchModelOf(QQuickItem *view)
{
    for (QObject *child : view->findChildren<QObject *>())
        if (child->inherits("sorvane::SearchModel"))
            return child;
    return nullptr;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: browse_walk path/to/tree_memory.py\n");
        return 2;
    }
    g_memoryTool = QString::fromLocal8Bit(argv[1]);
    memory::boundArenas();
    WebEngineScriptHost::prepareEngine();
    QCoreApplication::setOrganizationName("Sorvane");
    QCoreApplication::setApplicationName("Sorvane");
    AppState::preloadStoredValues();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    Typography::addBundledFaces();
    QString error;
    if (!Endpoints::loadFromEnvironment(&error)) {
        std::fprintf(stderr, "browse_walk: %s\n", qPrintable(error));
        return 2;
    }
    WebEngineScriptHost::holdStarts();
    SorvaneApp sorvane;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sorvane/Shell/AppWindow.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [] { QTimer::singleShot(0, qApp, &WebEngineScriptHost::releaseStarts); }, Qt::SingleShotConnection);
    memory::returnFreedMemory(&engine);

    auto *rootView = window->property("rootView").value<QQuickItem *>();
    QQuickItem *main = nullptr;
    if (!waitFor([&] {
            main = rootView ? rootView->property("currentScreen").value<QQuickItem *>() : nullptr;
            return main && main->objectName() == QLatin1String("mainTabView");
        })) {
        std::fprintf(stderr, "browse_walk: the profile is not signed in (run seed_profile signed-in)\n");
        return 1;
    }
    QTest::qWait(5000);
    const auto before = treeMemory();

    const QStringList terms = {"o", "e", "a", "the", "light", "moon", "night", "blue"};
    int pagesOpened = 0;
    QMetaObject::invokeMethod(main, "selectTab", Q_ARG(QVariant, 1));
    for (const QString &term : terms) {
        QQuickItem *tab = main->property("tabRoot").value<QQuickItem *>();
        QQuickItem *view = findIn(tab, QStringLiteral("searchView"));
        QObject *search = view ? searchModelOf(view) : nullptr;
        if (!search) {
            std::fprintf(stderr, "browse_walk: no search screen\n");
            return 1;
        }
        search->setProperty("query", term);
        QMetaObject::invokeMethod(search, "submitSearch");
        waitFor([&] { return !search->property("isSearching").toBool(); });
        QTest::qWait(300);
        if (QQuickItem *list = findIn(view, QStringLiteral("resultsList"))) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTest::qWait(300);
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        }
        // Up to two pages from each search's artists and albums: a dozen in all.
        QList<QQuickItem *> tiles;
        collectActions(findIn(view, QStringLiteral("artistsSection")), tiles);
        collectActions(findIn(view, QStringLiteral("albumsSection")), tiles);
        int fromThis = 0;
        for (QQuickItem *tile : tiles) {
            if (pagesOpened >= 12 || fromThis >= 2)
                break;
            tile->property("action").value<QJSValue>().call();
            waitFor([&] { return tab->property("depth").toInt() == 2 && !tab->property("busy").toBool(); });
            QTest::qWait(700);
            QMetaObject::invokeMethod(tab, "back");
            waitFor([&] { return tab->property("depth").toInt() == 1 && !tab->property("busy").toBool(); });
            ++pagesOpened;
            ++fromThis;
        }
    }
    QMetaObject::invokeMethod(main, "selectTab", Q_ARG(QVariant, 0));
    QTest::qWait(5000);
    // The decoded covers kept for screens to come: part of the growth by design.
    std::printf("artwork cache %lld KiB in %d images\n", static_cast<long long>(artwork::cacheBytes() / 1024),
                artwork::cacheCount());
    const auto after = treeMemory();
    // What glibc still holds free, and what a trim now would give back: the share of the
    // growth that is the allocator's and not the app's.
    const size_t heldFree = mallinfo2().fordblks;
    malloc_trim(0);
    const auto trimmed = treeMemory();
    std::printf("pages opened %d; malloc holds %zu KiB free, a trim then gives back %ld KiB\n", pagesOpened,
                heldFree / 1024, after.first - trimmed.first);
    std::printf("home before %ld KiB (main %ld), after %ld KiB (main %ld), growth %ld KiB\n", before.first,
                before.second, after.first, after.second, after.first - before.first);
    return 0;
}
