#pragma once

#include "platform/web/ScriptHost.h"

#include <QStringList>
#include <QVariant>

namespace sorvane::test {

// A page stand-in for bridge and player tests: records every script it is asked to run and
// lets the test post messages as the page would. Load failure and reloads are scriptable.
class FakeScriptHost final : public ScriptHost {
    Q_OBJECT
public:
    using ScriptHost::ScriptHost;

    void runScript(const QString &script) override { scripts.append(script); }
    void reload() override { ++reloads; }
    bool lastLoadFailed() const override { return loadFailed; }

    // As if the page posted this object to the "bridge" handler.
    void post(const QVariant &body) { emit messagePosted(body); }
    void postReady() { post(QVariantMap{{"t", "ready"}}); }
    void postState(int state) { post(QVariantMap{{"t", "state"}, {"v", state}}); }
    void postTime(double current, double duration) { post(QVariantMap{{"t", "time"}, {"c", current}, {"d", duration}}); }
    void postError(int code) { post(QVariantMap{{"t", "error"}, {"v", code}}); }

    // As if a page load ended; sets lastLoadFailed() and emits loadFinished.
    void finishLoad(bool ok)
    {
        loadFailed = !ok;
        emit loadFinished(ok);
    }

    // The last script run, or empty when none.
    QString lastScript() const { return scripts.isEmpty() ? QString() : scripts.last(); }

    QStringList scripts;
    int reloads = 0;
    bool loadFailed = false;
};

} // namespace sorvane::test
