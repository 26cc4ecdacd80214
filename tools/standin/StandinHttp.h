#pragma once

#include "FakeHttpServer.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace sorvane::standin {

// A JSON answer (object or array) with the given status.
test::FakeResponse reply(int status, const QJsonValue &body);

// Query items the way the real services read them: percent-decoded, with "+" read as a
// blank (form encoding). A client that sends "+" raw meaning a plus sign is misread here
// exactly as it would be out there.
QList<QPair<QString, QString>> formQuery(const QByteArray &rawQuery);

// The first value of a key, or empty text.
QString valueOf(const QList<QPair<QString, QString>> &query, const QString &key);
bool hasKey(const QList<QPair<QString, QString>> &query, const QString &key);

} // namespace sorvane::standin
