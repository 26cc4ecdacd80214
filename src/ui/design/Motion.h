#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// A spring given as response (seconds) and damping fraction, with the parameters a Qt
// SpringAnimation needs to follow it: that animation steps a mass of 1 every 16 ms as
// v += spring·Δx − damping·v, so spring = k·dt and damping = c·dt for k = (2π/response)²
// and c = 4π·fraction/response.
struct SpringSpec {
    Q_GADGET
    QML_VALUE_TYPE(springSpec)
    Q_PROPERTY(double response MEMBER response CONSTANT)
    Q_PROPERTY(double dampingFraction MEMBER dampingFraction CONSTANT)
    Q_PROPERTY(double spring MEMBER spring CONSTANT)
    Q_PROPERTY(double damping MEMBER damping CONSTANT)
    Q_PROPERTY(double epsilon MEMBER epsilon CONSTANT)
public:
    double response = 0.5;
    double dampingFraction = 1.0;
    double spring = 0;
    double damping = 0;
    double epsilon = 0.002;

    static SpringSpec make(double response, double dampingFraction);
};

// The app's named motions, shared by every screen. Durations are in milliseconds; the
// curves are cubic Béziers for Easing.Bezier (easing.bezierCurve).
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Pressed state of PressableStyle.
    Q_PROPERTY(sorvane::SpringSpec press READ press CONSTANT)
    // Mini player arriving, chrome height, sheet drag snapping back.
    Q_PROPERTY(sorvane::SpringSpec chrome READ chrome CONSTANT)
    // Tab switches.
    Q_PROPERTY(sorvane::SpringSpec tabSwitch READ tabSwitch CONSTANT)
    // Now-playing artwork reacting to play, pause and buffering.
    Q_PROPERTY(sorvane::SpringSpec artwork READ artwork CONSTANT)
    // Lyrics scrolling the current line to the middle.
    Q_PROPERTY(sorvane::SpringSpec lyricsScroll READ lyricsScroll CONSTANT)
    Q_PROPERTY(int quick READ quick CONSTANT)            // 0.25 s ease-out: state colours, fades
    Q_PROPERTY(int themeChange READ themeChange CONSTANT) // 0.3 s ease-out
    Q_PROPERTY(int defaultDuration READ defaultDuration CONSTANT)
    Q_PROPERTY(QVariantList easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QVariantList easeIn READ easeIn CONSTANT)
    Q_PROPERTY(QVariantList easeInOut READ easeInOut CONSTANT)

public:
    using QObject::QObject;

    static SpringSpec press() { return SpringSpec::make(0.3, 0.6); }
    static SpringSpec chrome() { return SpringSpec::make(0.4, 0.85); }
    static SpringSpec tabSwitch() { return SpringSpec::make(0.36, 0.74); }
    static SpringSpec artwork() { return SpringSpec::make(0.5, 0.72); }
    static SpringSpec lyricsScroll() { return SpringSpec::make(0.5, 0.9); }
    static int quick() { return 250; }
    static int themeChange() { return 300; }
    static int defaultDuration() { return 350; }
    static QVariantList easeOut() { return {0.0, 0.0, 0.58, 1.0, 1.0, 1.0}; }
    static QVariantList easeIn() { return {0.42, 0.0, 1.0, 1.0, 1.0, 1.0}; }
    static QVariantList easeInOut() { return {0.42, 0.0, 0.58, 1.0, 1.0, 1.0}; }

    // For the springs a screen names itself.
    Q_INVOKABLE static sorvane::SpringSpec spring(double response, double dampingFraction)
    {
        return SpringSpec::make(response, dampingFraction);
    }
};

} // namespace sorvane
