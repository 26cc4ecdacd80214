#include "WindowPlacement.h"

#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace sorvane::windowplacement {
namespace {

const QString kKeyPrefix = QStringLiteral("windowGeometry.");
// The set-ups whose places are kept, most recently used first.
const QString kRecentKey = QStringLiteral("windowGeometrySetUps");

// How much of a saved window's top must lie on a screen for it to be reachable.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 24;

} // namespace

Screens Screens::current()
{
    Screens out;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        out.geometries.append(screen->geometry());
        out.available.append(screen->availableGeometry());
        if (screen == QGuiApplication::primaryScreen())
            out.primary = int(out.geometries.size() - 1);
    }
    return out;
}

QSize firstSize(const QSize &available)
{
    const int roomW = std::max(1, available.width());
    const int roomH = std::max(1, available.height() - kFrameAllowance);
    // Scaled as a whole so the phone-like proportion holds; never larger than designed.
    const double scale = std::min({1.0, double(roomH) / kPreferredSize.height(),
                                   double(roomW) / kPreferredSize.width()});
    QSize size(int(std::lround(kPreferredSize.width() * scale)), int(std::lround(kPreferredSize.height() * scale)));
    // Narrower than the design's minimum only where the screen itself is.
    const QSize minimum = minimumSize(available);
    size.setWidth(std::min(std::max(size.width(), minimum.width()), roomW));
    return size.boundedTo(QSize(roomW, roomH)).expandedTo(QSize(1, 1));
}

QSize minimumSize(const QSize &available)
{
    return kMinimumSize.boundedTo(QSize(std::max(1, available.width()),
                                        std::max(1, available.height() - kFrameAllowance)));
}

QRect firstGeometry(const QRect &available)
{
    const QSize size = firstSize(available.size());
    const int x = available.x() + (available.width() - size.width()) / 2;
    const int y = available.y() + kFrameAllowance + (available.height() - kFrameAllowance - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

QString setupKey(const QList<QRect> &screenGeometries)
{
    QStringList parts;
    for (const QRect &r : screenGeometries)
        parts.append(QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    // The order screens are listed in is the window system's, not part of the set-up.
    parts.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(u';').toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

std::optional<QRect> usablePlace(const QRect &saved, const QList<QRect> &available)
{
    if (!saved.isValid())
        return std::nullopt;
    // The screen it was on: of those its title bar can be grabbed on, the one holding most of it.
    const QRect top(saved.topLeft(), QSize(saved.width(), std::min(saved.height(), kGrabHeight)));
    const QRect *home = nullptr;
    qint64 homeArea = -1;
    for (const QRect &screen : available) {
        const QRect reachable = top.intersected(screen);
        if (reachable.width() < std::min(kGrabWidth, saved.width()) || reachable.height() < top.height())
            continue;
        const QRect shown = saved.intersected(screen);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > homeArea) {
            home = &screen;
            homeArea = area;
        }
    }
    if (!home)
        return std::nullopt;
    // Moved wholly onto that screen; made smaller only where the screen is, keeping room for
    // the title bar above.
    const QRect &screen = *home;
    const QSize size = saved.size()
                           .boundedTo(QSize(screen.width(), std::max(1, screen.height() - kFrameAllowance)))
                           .expandedTo(minimumSize(screen.size()));
    const int x = std::clamp(saved.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(saved.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

QRect WindowPlacement::initialGeometry(const Screens &screens) const
{
    if (const std::optional<QRect> saved = recall(screens))
        return *saved;
    if (screens.available.isEmpty())
        return QRect(QPoint(), kPreferredSize);
    return firstGeometry(screens.available.value(screens.primary, screens.available.first()));
}

QSize WindowPlacement::minimumSizeFor(const Screens &screens, const QRect &geometry)
{
    for (const QRect &screen : screens.available)
        if (screen.contains(geometry.topLeft()))
            return minimumSize(screen.size());
    return screens.available.isEmpty() ? kMinimumSize
                                       : minimumSize(screens.available.value(screens.primary).size());
}

void WindowPlacement::remember(const Screens &screens, const QRect &geometry)
{
    if (!geometry.isValid())
        return;
    const QString key = setupKey(screens.geometries);
    m_store.setString(kKeyPrefix + key,
                      QStringLiteral("%1,%2,%3,%4").arg(geometry.x()).arg(geometry.y()).arg(geometry.width()).arg(geometry.height()));
    // Every new set of screens adds a place; only the most recently used few are kept.
    QStringList recent = m_store.stringListValue(kRecentKey).value_or(QStringList());
    recent.removeAll(key);
    recent.prepend(key);
    while (recent.size() > kRememberedSetUps)
        recent.removeLast();
    m_store.setStringList(kRecentKey, recent);
    // Also drops places kept before the recent list existed, which it never named.
    const QStringList placeKeys = m_store.keys(kKeyPrefix);
    for (const QString &placeKey : placeKeys)
        if (!recent.contains(placeKey.mid(kKeyPrefix.size())))
            m_store.remove(placeKey);
}

std::optional<QRect> WindowPlacement::recall(const Screens &screens) const
{
    const std::optional<QString> text = m_store.stringValue(kKeyPrefix + setupKey(screens.geometries));
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return usablePlace(QRect(v[0], v[1], v[2], v[3]), screens.available);
}

void WindowPlacement::rememberAtQuit(QWindow *window)
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [this, window = QPointer<QWindow>(window)] {
        if (!window || (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return;
        remember(Screens::current(), window->geometry());
    });
}

} // namespace sorvane::windowplacement
