#pragma once

// Requests to the stand-in services as the app sends them, each waited for.
#include "StandinServices.h"

#include "TestSupport.h"
#include "platform/http/Http.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace sorvane::test {

inline http::Response sendAndWait(const http::Request &request)
{
    // If the wait times out, the test has already failed and a default Response is returned.
    std::optional<http::Response> out;
    QObject owner;
    http::Client::send(request, &owner, [&](const http::Response &r) { out = r; });
    EXPECT_TRUE(waitUntil([&] { return out.has_value(); })) << request.url.toString().toStdString();
    return out.value_or(http::Response{});
}

inline http::Response send(const QString &base, const QByteArray &method, const QString &path,
                           const QList<http::QueryItem> &query = {}, const QByteArray &body = {},
                           const QList<http::Header> &headers = {})
{
    http::Request request;
    request.method = method;
    request.url = http::makeUrl(base, path, query);
    request.headers = headers;
    request.body = body;
    // Kept below waitUntil's 15-second default, so the client reports its own timeout before the
    // wait gives up.
    request.timeoutMs = 10000;
    return sendAndWait(request);
}

// A body that is not JSON of that shape yields an empty object or array.
inline QJsonObject object(const http::Response &r) { return QJsonDocument::fromJson(r.body).object(); }
inline QJsonArray array(const http::Response &r) { return QJsonDocument::fromJson(r.body).array(); }

// Backend calls carry the project key; a session adds its bearer token.
inline QList<http::Header> backendHeaders(const QString &token = {}, const QList<http::Header> &more = {})
{
    QList<http::Header> h{{"Content-Type", "application/json"}, {"apikey", standin::StandinServices::kAnonKey}};
    if (!token.isEmpty())
        h.append(http::Header("Authorization", "Bearer " + token.toUtf8()));
    // Extra headers go after the defaults.
    return h + more;
}

} // namespace sorvane::test
