#include "platform/web/WebEngineScriptHost.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace sorvane {

// The object the page's shim talks to over the channel.
class BridgeChannelEndpoint final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void postMessage(const QVariant &body) { emit posted(body); }
    Q_INVOKABLE void scriptFailed() { emit failed(); }
signals:
    void posted(const QVariant &body);
    void failed();
};

namespace {

// Runs in the page's main world before its own scripts. postMessage queues until the
// channel has connected, so an early "ready" is never lost. A script element that fails to
// load (captured error events on elements), or an uncaught script error before the page has
// posted {t: "ready"} (a player script that arrived cut short throws and never calls back),
// is reported as a failed load.
constexpr char kShim[] = R"JS(
(function () {
  var endpoint = null;
  var queue = [];
  var failed = false;
  var ready = false;
  function deliver() {
    if (!endpoint) return;
    if (failed) { failed = false; endpoint.scriptFailed(); }
    while (queue.length) endpoint.postMessage(queue.shift());
  }
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.bridge = {
    postMessage: function (body) {
      if (body && body.t === 'ready') ready = true;
      queue.push(body);
      deliver();
    }
  };
  window.addEventListener('error', function (e) {
    var t = e.target;
    var scriptElement = t && t !== window && t.tagName === 'SCRIPT';
    var uncaught = !t || t === window;
    if (scriptElement || (uncaught && !ready)) { failed = true; deliver(); }
  }, true);
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 10); return; }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      endpoint = channel.objects.bridge;
      deliver();
    });
  }
  connect();
})();
)JS";

QString channelScriptSource()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("qwebchannel.js is missing from the QtWebChannel resources");
    return QString::fromUtf8(file.readAll()) + QLatin1Char('\n') + QLatin1String(kShim);
}

// An off-the-record profile (no storage name), made after the engine's flags are set. It keeps
// no HTTP cache: off the record the cache lives in memory, and the media a player streams comes
// cacheable for hours, so every song played would stay there up to the cache's cap, never
// replayed from it. A reload of the page fetches its script afresh, which it wants anyway.
QWebEngineProfile *makeProfile(QObject *parent)
{
    WebEngineScriptHost::prepareEngine();
    auto *profile = new QWebEngineProfile(parent);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    return profile;
}

} // namespace

void WebEngineScriptHost::prepareEngine()
{
    static const QStringList features = {QStringLiteral("HardwareMediaKeyHandling"),
                                         QStringLiteral("MediaSessionService")};
    const QString key = QStringLiteral("--disable-features=");
    QStringList flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    // The engine reads one --disable-features: add to the one given, if any.
    auto given = std::find_if(flags.begin(), flags.end(), [&](const QString &f) { return f.startsWith(key); });
    if (given == flags.end()) {
        flags.append(key);
        given = flags.end() - 1;
    }
    QStringList disabled = given->mid(key.size()).split(u',', Qt::SkipEmptyParts);
    for (const QString &feature : features)
        if (!disabled.contains(feature))
            disabled.append(feature);
    *given = key + disabled.join(u',');
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(u' ').toUtf8());
}

namespace {
struct Hold {
    bool held = false;
    QList<QPointer<WebEngineScriptHost>> waiting;
};
Hold &hold()
{
    static Hold h;
    return h;
}
} // namespace

void WebEngineScriptHost::holdStarts() { hold().held = true; }

void WebEngineScriptHost::releaseStarts()
{
    if (!std::exchange(hold().held, false))
        return;
    const auto waiting = std::exchange(hold().waiting, {});
    for (const QPointer<WebEngineScriptHost> &host : waiting)
        if (host)
            host->start();
}

WebEngineScriptHost::WebEngineScriptHost(const QString &html, const QUrl &baseUrl, QObject *parent)
    : ScriptHost(parent), m_html(html), m_baseUrl(baseUrl)
{
    if (hold().held)
        hold().waiting.append(this);
    else
        start();
}

void WebEngineScriptHost::start()
{
    m_profile = makeProfile(this);
    m_channel = new QWebChannel(this);
    m_endpoint = new BridgeChannelEndpoint(this);
    m_shim.setName(QStringLiteral("sorvane-bridge-shim"));
    m_shim.setSourceCode(channelScriptSource());
    m_shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    m_shim.setWorldId(QWebEngineScript::MainWorld);
    m_shim.setRunsOnSubFrames(false);
    m_channel->registerObject(QStringLiteral("bridge"), m_endpoint);

    connect(m_endpoint, &BridgeChannelEndpoint::posted, this, &ScriptHost::messagePosted);
    connect(m_endpoint, &BridgeChannelEndpoint::failed, this, &WebEngineScriptHost::markFailed);
    startLoad();
}

WebEngineScriptHost::~WebEngineScriptHost()
{
    // Pages must go before their profile (a replaced one may still await deletion).
    qDeleteAll(findChildren<QWebEnginePage *>(Qt::FindDirectChildrenOnly));
    m_page = nullptr;
}

void WebEngineScriptHost::runScript(const QString &script)
{
    if (!m_page)
        return;
    m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

void WebEngineScriptHost::reload()
{
    if (!m_profile)
        return; // the load starts with the page
    startLoad();
}

void WebEngineScriptHost::startLoad()
{
    // Each load gets a page of its own: a load still running (perhaps hung on a script that
    // never arrives) is simply dropped, and nothing the old page still says can be taken for
    // the new one's.
    if (QWebEnginePage *old = std::exchange(m_page, nullptr)) {
        disconnect(old, nullptr, this, nullptr);
        old->setWebChannel(nullptr);
        old->deleteLater();
    }
    m_page = new QWebEnginePage(m_profile, this);
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_page->scripts().insert(m_shim);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A view-less page counts as hidden, and hidden pages get their timers throttled.
        m_page->setVisible(true);
        if (!ok)
            markFailed();
        else if (!m_failed)
            emit loadFinished(true);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &WebEngineScriptHost::markFailed);

    m_failed = false;
    m_page->setVisible(true);
    m_page->setHtml(m_html, m_baseUrl);
}

void WebEngineScriptHost::markFailed()
{
    if (m_failed)
        return;
    m_failed = true;
    emit loadFinished(false);
}

} // namespace sorvane

#include "WebEngineScriptHost.moc"
