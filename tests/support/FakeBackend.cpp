/*
 * Puts BackendCore on a FakeHttpServer for tests. The core is built with test-friendly options,
 * and its Google ID-token check looks tokens up in a map the test fills. Every request under the
 * three service prefixes reaches handle(), which can drop the connection or delay the answer
 * before returning the core's response. install() points the app's Endpoints here, and
 * installSignedIn adds a session through the app's own client.
 */
#include "FakeBackend.h"

#include "TestSupport.h"
#include "platform/endpoints/Endpoints.h"
#include "services/FirebaseService.h"

namespace sorvane::test {

FakeBackend::FakeBackend(QObject *parent)
    : QObject(parent)
    , m_core(BackendCore::Options{.anonKey = anonKey(),
                                  .tokenPrefix = QStringLiteral("fake"),
                                  .unknownTokenReason = QStringLiteral("JWT expired")})
{
    // An ID token is trusted only when addGoogleIdToken registered it; the e-mail it was
    // registered with is who it names.
    m_core.setGoogleTokenCheck([this](const QString &idToken) -> std::optional<QString> {
        const auto it = m_googleTokens.constFind(idToken);
        if (it == m_googleTokens.constEnd())
            return std::nullopt;
        return *it;
    });
    installRoutes();
}

void FakeBackend::installRoutes()
{
    auto handler = [this](const RecordedRequest &request) { return handle(request); };
    // Each of the five methods gets the three prefixes, so the core, not the router, decides what
    // a path or method means.
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        m_http.routePrefix(method, "/auth/v1/", handler);
        m_http.routePrefix(method, "/rest/v1/", handler);
        m_http.routePrefix(method, "/storage/v1/", handler);
    }
}

void FakeBackend::clearOverrides()
{
    // clearRoutes removes the built-in routes as well, so they are put back after it.
    m_http.clearRoutes();
    installRoutes();
}

void FakeBackend::install() const
{
    Endpoints e = Endpoints::current();
    e.bundle.insert("SUPABASE_URL", baseUrl());
    e.bundle.insert("SUPABASE_ANON_KEY", anonKey());
    Endpoints::setCurrent(e);
}

bool FakeBackend::installSignedIn(const QString &email, const QString &password)
{
    install();
    addConfirmedUser(email, password);
    bool signedIn = false;
    FirebaseService::shared().signIn(email, password, this,
                                     [&](const FirebaseService::Result<QString> &r) { signedIn = r.ok(); });
    return waitUntil([&] { return signedIn; });
}

FakeResponse FakeBackend::handle(const RecordedRequest &request)
{
    FakeResponse response;
    // Checked before the core, so an unreachable backend changes no state.
    if (m_unreachable) {
        response.dropConnection = true;
        return response;
    }
    response = m_core.handle(request);
    // The longest delay among matching prefixes wins, and never less than the core's own:
    // "/auth/v1/" at 100 and "/auth/v1/token" at 300 give a token request 300 ms.
    for (auto it = m_delays.constBegin(); it != m_delays.constEnd(); ++it)
        if (request.path.startsWith(it.key()))
            response.delayMs = std::max(response.delayMs, it.value());
    return response;
}

} // namespace sorvane::test
