#pragma once

#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

class QQmlApplicationEngine;

namespace sorvane::memory {

// glibc makes a malloc arena per thread that contends for one, up to eight per core, and each
// keeps the pages its thread freed. The main process runs the app's few threads and the web
// engine's browser threads; a handful of arenas serves them, and what a closed screen freed
// stays in few places that a trim can give back. Call first thing in main, before threads
// start. A bound set in the environment (MALLOC_ARENA_MAX, or glibc.malloc.arena_max in
// GLIBC_TUNABLES) still wins. Nothing happens with another C library.
void boundArenas();
bool arenasBoundByEnvironment();

// The number boundArenas() sets.
inline constexpr int kArenas = 4;

// Gives the pages the allocator holds free back to the system, on a worker thread (a trim
// walks every arena and may take milliseconds). glibc only.
void trimSoon();

// Trims once the app has been quiet for a while after something happened: input (a tap,
// Escape, a swipe: what closes a screen), an item going away (a screen, a page, a sheet
// destroyed) or an explicit nudge. The debounce keeps trims out of the way of a listener
// browsing, one trim per pause, and trims are spaced by at least `spacing` so that something
// that keeps going away every few seconds does not trim every few seconds.
class IdleTrimmer final : public QObject {
    Q_OBJECT
public:
    explicit IdleTrimmer(std::chrono::milliseconds quiet, std::function<void()> trim = trimSoon,
                         std::chrono::milliseconds spacing = std::chrono::seconds(10), QObject *parent = nullptr);
    // Something may have freed memory: trim when things are quiet again.
    void nudge();
    bool pending() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();

    QTimer m_timer;
    std::function<void()> m_trim;
    std::chrono::milliseconds m_quiet;
    std::chrono::milliseconds m_spacing;
    QElapsedTimer m_sinceTrim;
};

// Start-up and idle trimming for the app's window: a trim three seconds after the first frame
// (start-up's decoding and building freed much) and an IdleTrimmer watching the application's
// input and its going to the background.
void returnFreedMemory(QQmlApplicationEngine *engine);

} // namespace sorvane::memory
