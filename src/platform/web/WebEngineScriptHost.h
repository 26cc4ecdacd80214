#pragma once

#include "platform/web/ScriptHost.h"

#include <QPointer>
#include <QUrl>
#include <QWebEngineScript>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;

namespace sorvane {

class BridgeChannelEndpoint;

// A view-less web engine page in an off-the-record profile that may play media without a
// user gesture. The page reaches us through window.webkit.messageHandlers.bridge.postMessage,
// a shim over QWebChannel injected before any page script runs; messages posted before the
// channel is up are queued in the page and delivered once it is.
//
// A load counts as failed when the page itself fails, when one of its script elements fails
// to load (e.g. a player script while offline), when a script throws before the page has
// posted {t: "ready"} (a player script served cut short), or when the renderer process dies.
// Every load, reloads included, gets a fresh web page.
class WebEngineScriptHost final : public ScriptHost {
    Q_OBJECT
public:
    WebEngineScriptHost(const QString &html, const QUrl &baseUrl, QObject *parent = nullptr);

    // Turns off the engine's own media session and media-key handling, so the desktop sees
    // only the app's media player and media keys reach only it. Takes effect only before the
    // engine starts (call it first thing in main); the constructor calls it too.
    static void prepareEngine();
    ~WebEngineScriptHost() override;

    // While held, new hosts make no page (and so leave the web engine's own start-up) until
    // release; scripts run before then are dropped, as a page still loading drops them.
    static void holdStarts();
    static void releaseStarts();

    void runScript(const QString &script) override;
    void reload() override;
    bool lastLoadFailed() const override { return m_failed; }

    QWebEnginePage *page() const { return m_page; }

private:
    // Makes the page's profile and channel, then loads the page.
    void start();
    // Loads the page into a fresh web page, dropping the one before.
    void startLoad();
    void markFailed();

    QString m_html;
    QUrl m_baseUrl;
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    BridgeChannelEndpoint *m_endpoint = nullptr;
    QWebEngineScript m_shim;
    bool m_failed = false;
};

} // namespace sorvane
