#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace sorvane {

// A page that runs script and posts messages back to a native handler named "bridge".
// The real one is a view-less web engine page; tests use a fake that records scripts.
class ScriptHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ScriptHost() override = default;

    // Fire-and-forget: no result is awaited and errors are not observed.
    virtual void runScript(const QString &script) = 0;
    // Loads the page again after a failed load.
    virtual void reload() = 0;
    // True when the last page load failed (no network, a page script could not load, renderer gone).
    virtual bool lastLoadFailed() const = 0;

signals:
    // One object the page posted to window.webkit.messageHandlers.bridge.
    void messagePosted(const QVariant &body);
    // A load ended; false also when the page fails later (renderer gone, a script failed).
    void loadFinished(bool ok);
};

} // namespace sorvane
