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

QList<QPair<QString, QString>> formQuery(const QByteArray &rawQuery)
{
    auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        out.append({decode(eq < 0 ? pair : pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1))});
    }
    return out;
}

QString valueOf(const QList<QPair<QString, QString>> &query, const QString &key)
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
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
