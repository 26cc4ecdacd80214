#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWindow;

namespace sorvane {

class SettingsStore;

// Where the app's one window opens and how large: the first time, a phone-like window that fits
// the screen it opens on; later, where the listener left it on the same set of screens.
// Every size and position is in the window system's logical pixels (device pixels divided by
// the scale factor), as QScreen and QWindow report them.
namespace windowplacement {

inline constexpr QSize kPreferredSize{390, 844};
inline constexpr QSize kMinimumSize{320, 560};
// Kept free above the window for the title bar and borders the desktop adds around it.
inline constexpr int kFrameAllowance = 48;
// How many sets of screens have their window place remembered.
inline constexpr int kRememberedSetUps = 5;

// The screens as the window system has them now.
struct Screens {
    QList<QRect> geometries;   // whole screens, in order
    QList<QRect> available;    // less the desktop's panels, same order
    int primary = 0;           // index of the screen a new window opens on

    static Screens current();
};

// The first size on a screen whose available area is `available`: the preferred size when it
// fits with its frame, else the largest size of the same proportion that does, cut to the
// screen's width if need be.
QSize firstSize(const QSize &available);
// The smallest size the window may take: the design's minimum, less on a screen too small for it.
QSize minimumSize(const QSize &available);
// The first geometry: firstSize, centred on the available area with room for the frame above.
QRect firstGeometry(const QRect &available);
// A name for a set of screens: the same screens at the same places and scale give the same name.
QString setupKey(const QList<QRect> &screenGeometries);
// A saved place, if enough of its top (where the title bar is) lies on one of the screens to
// grab it: moved wholly onto that screen (the one holding most of it), and made smaller only
// where the screen is smaller than the window. None for a place off every screen.
std::optional<QRect> usablePlace(const QRect &saved, const QList<QRect> &available);

class WindowPlacement {
public:
    explicit WindowPlacement(SettingsStore &store) : m_store(store) {}

    // Where the window opens on these screens: the place remembered for them when usable,
    // else the first geometry on the primary screen.
    QRect initialGeometry(const Screens &screens) const;
    // The minimum for the screen that geometry lies on.
    static QSize minimumSizeFor(const Screens &screens, const QRect &geometry);

    // Keeps the place for this set of screens, and for the kRememberedSetUps most recent ones.
    void remember(const Screens &screens, const QRect &geometry);
    std::optional<QRect> recall(const Screens &screens) const;

    // Remembers the window's place when the application quits, unless it is maximised,
    // full-screen or minimised (its normal place is then not what it shows).
    void rememberAtQuit(QWindow *window);

private:
    SettingsStore &m_store;
};

} // namespace windowplacement
} // namespace sorvane
