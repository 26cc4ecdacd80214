#include "playback/YouTubeBridge.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/log/Log.h"
#include "platform/web/WebEngineScriptHost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <utility>

// The page lives in this library's resources; a static library needs them pulled in by name.
static void initPlayerPageResource() { Q_INIT_RESOURCE(player_page); }

namespace sorvane {

QString scriptString(const QString &text)
{
    // A one-element JSON array, minus its brackets, is a JSON string literal.
    QByteArray encoded = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    encoded = encoded.mid(1, encoded.size() - 2);
    // JSON allows U+2028/2029 raw, older script parsers do not; "</" could end a script block.
    QString out = QString::fromUtf8(encoded);
    out.replace(QChar(0x2028), "\\u2028").replace(QChar(0x2029), "\\u2029").replace("</", "<\\/");
    return out;
}

QString playerPageHtml(const Endpoints &endpoints)
{
    static const QString page = [] {
        initPlayerPageResource();
        QFile file(QStringLiteral(":/sorvane/playback/player_page.html"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the player page is missing from the resources");
        return QString::fromUtf8(file.readAll());
    }();
    // Addresses reach the page script as JSON literals; "<" is escaped too so that nothing in
    // them can end or alter the script element, and "@" so that no placeholder hides in them.
    const auto literal = [](const QString &text) {
        return scriptString(text).replace(u'<', QStringLiteral("\\u003c")).replace(u'@', QStringLiteral("\\u0040"));
    };
    QString html = page;
    html.replace(QStringLiteral("@IFRAME_API@"), literal(endpoints.youtube + QStringLiteral("/iframe_api")));
    html.replace(QStringLiteral("@ORIGIN@"), literal(endpoints.server));
    return html;
}

ScriptHost *makeWebEngineScriptHost(QObject *parent)
{
    const Endpoints &endpoints = Endpoints::current();
    return new WebEngineScriptHost(playerPageHtml(endpoints), QUrl(endpoints.server), parent);
}

YouTubeBridge::YouTubeBridge(ScriptHost *host, QObject *parent)
    : QObject(parent), m_host(host ? host : makeWebEngineScriptHost(nullptr))
{
    m_host->setParent(this);
    connect(m_host, &ScriptHost::messagePosted, this, &YouTubeBridge::handleMessage);
    // A page that failed (its renderer died, a player script could not load or threw) has no
    // player to command: until a reload reports ready again, ids are kept pending.
    connect(m_host, &ScriptHost::loadFinished, this, [this](bool ok) {
        if (!ok)
            pageFailed();
    });
    // A page can also hang without failing (a script that never arrives, a player that never
    // calls back); the page started loading with the host.
    m_readyTimer.setSingleShot(true);
    m_readyTimer.setInterval(kReadyTimeoutMs);
    connect(&m_readyTimer, &QTimer::timeout, this, [this] {
        if (!isReady)
            pageFailed();
    });
    m_readyTimer.start();
    // A renderer that hangs, or a player that throws and falls silent, is never reported by
    // the engine: only the page's own silence gives it away.
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(kStallTimeoutMs / 2);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        // A timeout that comes well after it was due means this thread could not run (a busy
        // machine, a long frame), and the page's words may be waiting behind it: that silence
        // says nothing of the page, so it is asked again rather than given up.
        const bool late = m_stallClock.elapsed() > m_stallTimer.interval() * 3 / 2;
        if (m_probed && !late) {
            pageStuck(QStringLiteral("stopped answering"));
            return;
        }
        // Quiet so far: ask the player for its time before taking the page for hung.
        m_probed = true;
        restartStallTimer();
        evaluate(QStringLiteral("if (player && player.getCurrentTime) post({ t: 'time', c: num(player.getCurrentTime()), "
                                "d: num(player.getDuration && player.getDuration()) })"));
    });
    m_bufferingTimer.setSingleShot(true);
    m_bufferingTimer.setInterval(kBufferingTimeoutMs);
    connect(&m_bufferingTimer, &QTimer::timeout, this, [this] { pageStuck(QStringLiteral("kept buffering")); });
}

void YouTubeBridge::pageStuck(const QString &why)
{
    if (!isReady || !m_playbackExpected)
        return;
    log::write(QStringLiteral("[YouTubeBridge] The player page %1").arg(why));
    pageFailed();
    // A hung page may go on spinning in its renderer: replace it even when nothing is asked
    // of the page now.
    if (m_pageFailed)
        reloadPage();
}

void YouTubeBridge::setBufferingTimeout(int ms)
{
    m_bufferingTimer.setInterval(ms);
    if (m_bufferingTimer.isActive())
        m_bufferingTimer.start();
}

YouTubeBridge::~YouTubeBridge() = default;

void YouTubeBridge::setReadyTimeout(int ms)
{
    m_readyTimer.setInterval(ms);
    if (m_readyTimer.isActive())
        m_readyTimer.start();
}

void YouTubeBridge::evaluate(const QString &script)
{
    m_host->runScript(script);
}

void YouTubeBridge::setStallTimeout(int ms)
{
    m_stallTimer.setInterval(ms / 2);
    if (m_stallTimer.isActive())
        restartStallTimer();
}

void YouTubeBridge::restartStallTimer()
{
    m_stallTimer.start();
    m_stallClock.start();
}

void YouTubeBridge::setPlaybackExpected(bool expected)
{
    if (m_playbackExpected == expected)
        return;
    m_playbackExpected = expected;
    watchForStall();
}

void YouTubeBridge::watchForStall()
{
    const bool watch = isReady && m_playbackExpected;
    m_probed = false;
    if (watch)
        restartStallTimer();
    else
        m_stallTimer.stop();
    if (watch && m_buffering) {
        if (!m_bufferingTimer.isActive())
            m_bufferingTimer.start();
    } else {
        m_bufferingTimer.stop();
    }
}

void YouTubeBridge::load(const QString &videoId, bool autoplay, double startSeconds)
{
    if (!std::isfinite(startSeconds) || startSeconds < 0)
        startSeconds = 0;
    if (isReady) {
        QString args = scriptString(videoId);
        if (startSeconds > 0)
            args += QLatin1Char(',') + QString::number(startSeconds, 'f', 3);
        evaluate(QStringLiteral("%1(%2)").arg(autoplay ? QLatin1String("loadVid") : QLatin1String("cueVid"), args));
        return;
    }
    if (pendingVideoID != videoId)
        m_reloadsForPending = 0;
    pendingVideoID = videoId;
    pendingAutoplay = autoplay;
    pendingStartSeconds = startSeconds;
    // A page that failed never becomes ready by itself.
    if (m_pageFailed)
        retryPending();
}

void YouTubeBridge::dropPending()
{
    pendingVideoID.reset();
    pendingStartSeconds = 0;
    m_reloadsForPending = 0;
}

void YouTubeBridge::pageFailed()
{
    const bool wasReady = std::exchange(isReady, false);
    m_buffering = false;
    watchForStall();
    if (m_pageFailed)
        return;
    m_pageFailed = true;
    m_readyTimer.stop();
    if (pendingVideoID)
        retryPending();
    else if (wasReady && onPageLost)
        onPageLost();
}

void YouTubeBridge::retryPending()
{
    if (m_reloadsForPending < kMaxReloads) {
        ++m_reloadsForPending;
        reloadPage();
        return;
    }
    // Out of attempts: the song cannot be heard. A later load (a retry) starts afresh.
    dropPending();
    if (onPageFailed)
        onPageFailed();
}

void YouTubeBridge::reloadPage()
{
    m_pageFailed = false;
    m_host->reload();
    m_readyTimer.start();
}

void YouTubeBridge::setVolume(int volume)
{
    evaluate(QStringLiteral("setVol(%1)").arg(qBound(0, volume, 100)));
}

namespace {
// A finite number in the message, of any of the numeric types the channel delivers; nothing
// when missing or of another type (text, a boolean, null).
std::optional<double> numberAt(const QVariantMap &body, const char *key)
{
    const QVariant v = body.value(QLatin1String(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return d;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

// Codes and states are whole numbers within an int; anything else counts as missing.
int integerOr(const QVariantMap &body, const char *key, int fallback)
{
    const std::optional<double> d = numberAt(body, key);
    if (d && *d == std::trunc(*d) && std::fabs(*d) <= 2147483647.0)
        return static_cast<int>(*d);
    return fallback;
}
} // namespace

void YouTubeBridge::handleMessage(const QVariant &body)
{
    if (body.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = body.toMap();
    const QVariant type = map.value(QStringLiteral("t"));
    if (type.typeId() != QMetaType::QString)
        return;
    const QString t = type.toString();
    // Any word from a ready page shows it is alive.
    if (isReady && m_stallTimer.isActive()) {
        m_probed = false;
        restartStallTimer();
    }
    if (t == QLatin1String("ready")) {
        isReady = true;
        m_pageFailed = false;
        m_readyTimer.stop();
        m_reloadsForPending = 0;
        watchForStall();
        if (pendingVideoID) {
            const QString id = *pendingVideoID;
            const double start = pendingStartSeconds;
            pendingVideoID.reset();
            pendingStartSeconds = 0;
            load(id, pendingAutoplay, start);
        }
        if (onReady)
            onReady();
    } else if (t == QLatin1String("state")) {
        const int state = integerOr(map, "v", -1);
        m_buffering = state == 3;
        if (isReady)
            watchForStall();
        if (onStateChange)
            onStateChange(state);
    } else if (t == QLatin1String("time")) {
        if (onTime)
            onTime(numberAt(map, "c").value_or(0), numberAt(map, "d").value_or(0));
    } else if (t == QLatin1String("error")) {
        if (onError)
            onError(integerOr(map, "v", 0));
    }
}

} // namespace sorvane
