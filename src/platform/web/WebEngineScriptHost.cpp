#include "platform/web/WebEngineScriptHost.h"

#include <QFile>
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
// load (captured error events on elements) is reported as a failed load.
constexpr char kShim[] = R"JS(
(function () {
  var endpoint = null;
  var queue = [];
  var failed = false;
  function deliver() {
    if (!endpoint) return;
    if (failed) { failed = false; endpoint.scriptFailed(); }
    while (queue.length) endpoint.postMessage(queue.shift());
  }
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.bridge = {
    postMessage: function (body) { queue.push(body); deliver(); }
  };
  window.addEventListener('error', function (e) {
    var t = e.target;
    if (t && t !== window && t.tagName === 'SCRIPT') { failed = true; deliver(); }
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

} // namespace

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
    m_profile = new QWebEngineProfile(this); // no storage name: off the record
    m_page = new QWebEnginePage(m_profile, this);
    m_channel = new QWebChannel(this);
    m_endpoint = new BridgeChannelEndpoint(this);

    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);

    QWebEngineScript shim;
    shim.setName(QStringLiteral("sorvane-bridge-shim"));
    shim.setSourceCode(channelScriptSource());
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    m_page->scripts().insert(shim);

    m_channel->registerObject(QStringLiteral("bridge"), m_endpoint);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    connect(m_endpoint, &BridgeChannelEndpoint::posted, this, &ScriptHost::messagePosted);
    connect(m_endpoint, &BridgeChannelEndpoint::failed, this, &WebEngineScriptHost::markFailed);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        // A view-less page counts as hidden, and hidden pages get their timers throttled.
        m_page->setVisible(true);
        if (!ok)
            markFailed();
        else if (!m_failed)
            emit loadFinished(true);
        if (std::exchange(m_reloadAfterLoad, false) && m_failed)
            startLoad();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_loading = false;
        markFailed();
    });

    m_page->setVisible(true);
    startLoad();
}

WebEngineScriptHost::~WebEngineScriptHost()
{
    // The page must go before its profile.
    delete m_page;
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
    if (!m_page)
        return; // the load starts with the page
    // Restarting a load in flight would leave its late "finished" signal to be taken for the
    // new one's: wait for it to end.
    if (m_loading) {
        m_reloadAfterLoad = true;
        return;
    }
    startLoad();
}

void WebEngineScriptHost::startLoad()
{
    m_failed = false;
    m_loading = true;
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
