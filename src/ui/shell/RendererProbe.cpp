/*
 * Decides once per process whether the scene graph draws with hardware OpenGL, and shares that
 * verdict with every RendererProbe. Setting a window schedules probe() after the next frame swap.
 * probe() either decides at once for a non-OpenGL API or schedules a render job that reads
 * GL_RENDERER on the render thread and posts decide() back to the main thread. decide() keeps the
 * first answer, logs it and has announce() notify every live probe. A test override takes
 * precedence over the verdict throughout.
 */
#include "RendererProbe.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRunnable>
#include <QSGRendererInterface>

namespace sorvane {

namespace {
enum class Verdict { Unknown, Asking, Software, Hardware };
// Asking marks a render job in flight, so setWindow and probe start no second one while it runs.
Verdict g_verdict = Verdict::Unknown;   // main thread only
// When set, the override answers both hardwareOpenGL and known, whatever the verdict.
std::optional<bool> g_override;

// Every probe in the process learns the verdict together.
QList<QPointer<RendererProbe>> &probes()
{
    static QList<QPointer<RendererProbe>> list;
    return list;
}
} // namespace

void RendererProbe::announce()
{
    // Probes destroyed since registering leave null pointers; removing them first keeps the loop
    // from emitting through one.
    probes().removeAll(nullptr);
    for (const QPointer<RendererProbe> &p : std::as_const(probes()))
        emit p->hardwareOpenGLChanged();
}

bool isSoftwareRasterizer(const QByteArray &glRenderer)
{
    const QByteArray r = glRenderer.toLower();
    // Matched case-insensitively. An empty name, as when the renderer could not be read, counts as
    // software.
    return r.isEmpty() || r.contains("llvmpipe") || r.contains("softpipe") || r.contains("swrast")
        || r.contains("software rasterizer") || r.contains("swiftshader") || r.contains("lavapipe");
}

RendererProbe::RendererProbe(QObject *parent) : QObject(parent)
{
    // Registered for announce(); the QPointer goes null when this probe is destroyed, and
    // announce() removes it.
    probes().append(this);
}

void RendererProbe::overrideHardwareOpenGL(std::optional<bool> hardware)
{
    g_override = hardware;
    announce();
}

bool RendererProbe::hardwareOpenGL() const
{
    if (g_override)
        return *g_override;
    // Even a hardware verdict answers false for a probe without a window, or one whose window
    // draws with another API.
    return g_verdict == Verdict::Hardware && m_window
        && m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
}

bool RendererProbe::known() const
{
    return g_override || g_verdict == Verdict::Software || g_verdict == Verdict::Hardware;
}

void RendererProbe::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    emit windowChanged();
    emit hardwareOpenGLChanged();
    // Only the first window set while the verdict is Unknown starts a probe. Later windows learn
    // the shared verdict through announce().
    if (!m_window || g_verdict != Verdict::Unknown)
        return;
    // Asked once the window has drawn, off the way to its first frame.
    connect(m_window, &QQuickWindow::frameSwapped, this, &RendererProbe::probe, Qt::SingleShotConnection);
    // Requests a frame so that frameSwapped fires even when nothing else would redraw.
    m_window->update();
}

void RendererProbe::decide(bool software, const QString &why)
{
    // A later answer (a job dropped after one already ran) changes nothing.
    if (g_verdict == Verdict::Software || g_verdict == Verdict::Hardware)
        return;
    g_verdict = software ? Verdict::Software : Verdict::Hardware;
    log::write(QStringLiteral("[RendererProbe] %1: %2").arg(why, software ? QStringLiteral("drawing for a software rasterizer (no live blur)")
                                                                             : QStringLiteral("drawing for hardware OpenGL")));
    announce();
}

namespace {
// Reads the renderer's name on the render thread, with the window's context current. A job
// the window drops unrun (the window went before drawing again) decides as well, so that the
// verdict never stays pending.
class ReadRenderer final : public QRunnable {
public:
    void run() override
    {
        // Set first so the destructor knows the job ran, even if reading the name fails.
        m_ran = true;
        QByteArray renderer;
        const QOpenGLContext *context = QOpenGLContext::currentContext();
        if (context)
            renderer = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
        const QString why = !context           ? QStringLiteral("No GL context was current to read the renderer from")
                            : renderer.isEmpty() ? QStringLiteral("The GL renderer's name could not be read")
                                                 : QStringLiteral("GL renderer \"%1\"").arg(QString::fromUtf8(renderer));
        post(isSoftwareRasterizer(renderer), why);
    }
    ~ReadRenderer() override
    {
        // A job deleted unrun decides software, so the verdict never stays at Asking.
        if (!m_ran)
            post(true, QStringLiteral("The window dropped the renderer's read before it ran"));
    }

private:
    static void post(bool software, const QString &why)
    {
        // Queued to the application object so that decide() and the globals it writes run on the
        // main thread, not the render thread.
        QMetaObject::invokeMethod(qApp, [software, why] { RendererProbe::decide(software, why); }, Qt::QueuedConnection);
    }
    bool m_ran = false;
};
} // namespace

QRunnable *RendererProbe::readRendererJob() { return new ReadRenderer; }

void RendererProbe::forgetVerdict() { g_verdict = Verdict::Unknown; }

void RendererProbe::probe()
{
    if (!m_window || g_verdict != Verdict::Unknown)
        return;
    const auto api = m_window->rendererInterface()->graphicsApi();
    // Any API other than OpenGL, the software adaptation included, is decided as software without
    // a render job.
    if (api != QSGRendererInterface::OpenGL) {
        decide(true, api == QSGRendererInterface::Software
                         ? QStringLiteral("The scene graph draws in software")
                         : QStringLiteral("The scene graph draws with graphics API %1, not OpenGL").arg(int(api)));
        return;
    }
    // Set before the job is scheduled, so another window cannot start a second probe meanwhile.
    g_verdict = Verdict::Asking;
    // Before the next frame's synchronisation.
    m_window->scheduleRenderJob(readRendererJob(), QQuickWindow::BeforeSynchronizingStage);
    // Requests a frame so the scheduled job gets to run.
    m_window->update();
}

} // namespace sorvane
