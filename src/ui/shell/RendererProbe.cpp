#include "RendererProbe.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRunnable>
#include <QSGRendererInterface>

namespace sorvane {

namespace {
enum class Verdict { Unknown, Asking, Software, Hardware };
Verdict g_verdict = Verdict::Unknown;   // main thread only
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
    probes().removeAll(nullptr);
    for (const QPointer<RendererProbe> &p : std::as_const(probes()))
        emit p->hardwareOpenGLChanged();
}

bool isSoftwareRasterizer(const QByteArray &glRenderer)
{
    const QByteArray r = glRenderer.toLower();
    return r.isEmpty() || r.contains("llvmpipe") || r.contains("softpipe") || r.contains("swrast")
        || r.contains("software rasterizer") || r.contains("swiftshader") || r.contains("lavapipe");
}

RendererProbe::RendererProbe(QObject *parent) : QObject(parent)
{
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
    if (!m_window || g_verdict != Verdict::Unknown)
        return;
    // Asked once the window has drawn, off the way to its first frame.
    connect(m_window, &QQuickWindow::frameSwapped, this, &RendererProbe::probe, Qt::SingleShotConnection);
    m_window->update();
}

void RendererProbe::probe()
{
    if (!m_window || g_verdict != Verdict::Unknown)
        return;
    if (m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        g_verdict = Verdict::Software;
        announce();
        return;
    }
    g_verdict = Verdict::Asking;
    // Runs on the render thread with the window's context current, before the next frame.
    m_window->scheduleRenderJob(QRunnable::create([] {
        QByteArray renderer;
        if (QOpenGLContext *context = QOpenGLContext::currentContext())
            renderer = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
        const bool software = isSoftwareRasterizer(renderer);
        QMetaObject::invokeMethod(qApp, [software] {
            g_verdict = software ? Verdict::Software : Verdict::Hardware;
            announce();
        }, Qt::QueuedConnection);
    }), QQuickWindow::BeforeSynchronizingStage);
    m_window->update();
}

} // namespace sorvane
