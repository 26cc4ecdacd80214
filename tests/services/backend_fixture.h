#pragma once

// Shared by the backend client tests: a fake backend, a fresh client and a few helpers.

#include "FakeBackend.h"
#include "TestSupport.h"

#include "platform/clock/Clock.h"
#include "platform/endpoints/Endpoints.h"
#include "services/FirebaseService.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <optional>

namespace sorvane::test {

inline QJsonObject parsedObject(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    EXPECT_TRUE(doc.isObject()) << body.toStdString();
    return doc.object();
}

class BackendTest : public ::testing::Test {
protected:
    using Service = FirebaseService;

    void SetUp() override
    {
        Endpoints::setCurrent(Endpoints::builtIn());
        backend.install();
        Clock::reset();
    }
    void TearDown() override { Clock::reset(); }

    // Runs an asynchronous call and waits for its completion value.
    template <typename R, typename Start>
    std::optional<R> run(Start start, int timeoutMs = 5000)
    {
        std::optional<R> out;
        start([&out](const R &value) { out = value; });
        waitUntil([&] { return out.has_value(); }, timeoutMs);
        return out;
    }

    // For completions without a value.
    template <typename Start>
    bool runVoid(Start start, int timeoutMs = 5000)
    {
        bool called = false;
        start([&called] { called = true; });
        waitUntil([&] { return called; }, timeoutMs);
        return called;
    }

    Service::Result<QString> signIn(const QString &email, const QString &password)
    {
        return *run<Service::Result<QString>>([&](auto done) { service.signIn(email, password, &owner, done); });
    }
    // Signs in as a confirmed listener of the fake backend, made first if need be.
    void signInAs(const QString &email)
    {
        if (!backend.hasUser(email))
            backend.addConfirmedUser(email, "secret1");
        ASSERT_TRUE(signIn(email, "secret1").ok());
    }

    // The e-mail of the session behind the bearer token a recorded request carried.
    std::optional<QString> bearerOwner(const RecordedRequest &request) const
    {
        const QByteArray header = request.header("Authorization");
        if (!header.startsWith("Bearer "))
            return std::nullopt;
        return backend.sessionEmail(QString::fromUtf8(header.mid(7)));
    }

    void setBase(const QString &url)
    {
        Endpoints e = Endpoints::current();
        e.bundle.insert("SUPABASE_URL", url);
        Endpoints::setCurrent(e);
    }

    FakeBackend backend;
    FirebaseService service;
    QObject owner;
    LogRecorder logs;
};

} // namespace sorvane::test
