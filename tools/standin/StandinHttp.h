#pragma once

#include "BackendCore.h"
#include "FakeHttpServer.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace sorvane::standin {

// A JSON answer (object or array) with the given status.
test::FakeResponse reply(int status, const QJsonValue &body);

using test::formQuery;

// The first value of a key, or empty text.
QString valueOf(const QList<QPair<QString, QString>> &query, const QString &key);
bool hasKey(const QList<QPair<QString, QString>> &query, const QString &key);

} // namespace sorvane::standin
