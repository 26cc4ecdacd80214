#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// Whether a GL renderer string names a software rasterizer (Mesa's llvmpipe or softpipe, and
// the like): GL that the CPU draws, where a live blur costs more than it gives.
bool isSoftwareRasterizer(const QByteArray &glRenderer);

// Tells QML whether the window's scene graph draws with OpenGL in hardware. The renderer's
// name is read once per process, on the render thread with the window's own context current
// (no context of its own is made), after the window has drawn; until then, and for any
// other graphics API, `hardwareOpenGL` is false. What was read and what was decided is logged.
class RendererProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool hardwareOpenGL READ hardwareOpenGL NOTIFY hardwareOpenGLChanged)
    // The renderer has been asked and has answered.
    Q_PROPERTY(bool known READ known NOTIFY hardwareOpenGLChanged)
public:
    explicit RendererProbe(QObject *parent = nullptr);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool hardwareOpenGL() const;
    bool known() const;

    // Tests: takes the verdict instead of the driver (nullopt: the driver again).
    static void overrideHardwareOpenGL(std::optional<bool> hardware);

    // The process's verdict, taken once (main thread); later calls change nothing.
    static void decide(bool software, const QString &why);
    // The render job that reads the renderer and decides; deleted unrun, it decides too.
    static QRunnable *readRendererJob();
    // Tests: the process has not asked yet.
    static void forgetVerdict();

signals:
    void windowChanged();
    void hardwareOpenGLChanged();

private:
    void probe();
    static void announce();

    QPointer<QQuickWindow> m_window;
};

} // namespace sorvane
