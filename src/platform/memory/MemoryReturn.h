#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QQmlApplicationEngine;

namespace sorvane::memory {

// glibc makes a malloc arena per thread that contends for one, up to eight per core, and each
// keeps the pages its thread freed. The main process runs the app's few threads and the web
// engine's browser threads; a handful of arenas serves them, and what a closed screen freed
// stays in few places that a trim can give back. Call first thing in main, before threads
// start. MALLOC_ARENA_MAX in the environment still wins.
void boundArenas();

// The number boundArenas() sets.
inline constexpr int kArenas = 4;

// Gives the pages the allocator holds free back to the system, on a worker thread (a trim
// walks every arena and may take milliseconds).
void trimSoon();

// Trims once the app has been quiet for a while after something happened: input (a screen
// closed by a tap, Escape, a swipe) or an explicit nudge. The debounce keeps trims out of the
// way of a listener browsing: one trim per pause, never one per event.
class IdleTrimmer final : public QObject {
    Q_OBJECT
public:
    explicit IdleTrimmer(std::chrono::milliseconds quiet, std::function<void()> trim = trimSoon,
                         QObject *parent = nullptr);
    // Something may have freed memory (a screen closed): trim when things are quiet again.
    void nudge();
    bool pending() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer m_timer;
    std::function<void()> m_trim;
};

// Start-up and idle trimming for the app's window: a trim three seconds after the first frame
// (start-up's decoding and building freed much) and an IdleTrimmer watching the application's
// input and its going to the background.
void returnFreedMemory(QQmlApplicationEngine *engine);

} // namespace sorvane::memory
