#include "StandinHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sorvane::standin {

test::FakeResponse reply(int status, const QJsonValue &body)
{
    test::FakeResponse r;
    r.status = status;
    r.body = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return r;
}

QString valueOf(const QList<QPair<QString, QString>> &query, const QString &key)
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    // A missing key and a key with an empty value both give empty text; hasKey tells the two
    // apart.
    return {};
}

bool hasKey(const QList<QPair<QString, QString>> &query, const QString &key)
{
    for (const auto &[k, v] : query)
        if (k == key)
            return true;
    return false;
}

} // namespace sorvane::standin
