#include "playback/VideoResolver.h"

#include <QTimer>

namespace sorvane::VideoResolver {

// Placeholder until the resolver lands: resolves nothing.
void candidates(const Song &, const QObject *owner, Done done)
{
    QTimer::singleShot(0, owner, [done] { done({}); });
}
void serverCandidates(const Song &s, const QObject *o, Done d) { candidates(s, o, std::move(d)); }
void scrapeCandidates(const Song &s, const QObject *o, Done d) { candidates(s, o, std::move(d)); }
QStringList scanVideoIds(QStringView) { return {}; }
bool isValidVideoId(const QString &) { return false; }
void clearCache() {}

} // namespace sorvane::VideoResolver
