#include "TestSupport.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/log/Log.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QUuid>

namespace sorvane::test {

QString tempRoot() { return qEnvironmentVariable("SORVANE_TEST_ROOT"); }

QString freshSettings()
{
    const QString path = tempRoot() + "/settings-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".ini";
    SettingsStore::setShared(std::make_unique<SettingsStore>(path));
    return path;
}

LogRecorder::LogRecorder()
{
    log::setSink([this](const QString &line) { lines.append(line); });
}

LogRecorder::~LogRecorder() { log::resetSink(); }

void pointEndpointsAt(const QString &base)
{
    Endpoints e = Endpoints::builtIn();
    e.itunes = e.chart = e.musicbrainz = e.lrclib = e.server = e.youtube = base;
    e.googleAuth = base + "/google/auth";
    e.googleToken = base + "/google/token";
    Endpoints::setCurrent(e);
}

} // namespace sorvane::test
