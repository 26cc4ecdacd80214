// The browser's sign-in callback and the token it leads to. An input is the callback address,
// then optionally a newline and the ID token the token service would answer with.
#include "FuzzApp.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/webauth/WebAuthSession.h"
#include "services/ConfigManager.h"
#include "services/GoogleOAuth.h"

#include <QDeadlineTimer>
#include <QUrl>

using namespace sorvane;

namespace {
ConfigManager *config = nullptr;
GoogleOAuth *oauth = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApp();
    Endpoints e = Endpoints::builtIn();
    e.bundle.insert("GOOGLE_OAUTH_CLIENT_ID", "123-abc.apps.googleusercontent.com");
    e.googleToken = "http://127.0.0.1:1/token";   // a code goes nowhere: the exchange fails at once
    Endpoints::setCurrent(e);
    WebAuthSession::setOpener([](const QUrl &) { return true; });
    config = new ConfigManager;
    oauth = new GoogleOAuth(config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray callback = newline < 0 ? input : input.left(newline);
    if (newline >= 0)
        GoogleOAuth::decodeIDToken(QString::fromUtf8(input.mid(newline + 1)));

    QObject owner;
    bool done = false;
    oauth->signIn(&owner, [&done](const GoogleOAuth::Outcome<GoogleSignInResult> &) { done = true; });
    QCoreApplication::processEvents();
    if (!WebAuthSession::deliverCallback(QUrl::fromEncoded(callback)))
        oauth->cancelSignIn();
    const QDeadlineTimer deadline(2000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    fuzz::require(done, "a sign-in that never ends");
    return 0;
}
