#include "platform/web/ScriptHost.h"

namespace sorvane {
namespace {
// Placeholder until the web engine page host exists: a page that never loads.
class NullScriptHost final : public ScriptHost {
public:
    using ScriptHost::ScriptHost;
    void runScript(const QString &) override {}
    void reload() override {}
    bool lastLoadFailed() const override { return false; }
};
} // namespace

ScriptHost *makeWebEngineScriptHost(QObject *parent) { return new NullScriptHost(parent); }

} // namespace sorvane
