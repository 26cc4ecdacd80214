#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace sorvane::json {

// Strict readers for decoded JSON. A missing key or null is "absent"; a present key of another
// type is a failure that the caller turns into "whole body unreadable" or "absent" as its
// client requires. `ok` is cleared on a type mismatch and never set back.
struct Reader {
    const QJsonObject &obj;
    bool ok = true;

    bool has(const QString &key) const;

    std::optional<QString> string(const QString &key);
    std::optional<qint64> integer(const QString &key); // whole JSON number only
    std::optional<double> number(const QString &key);
    std::optional<bool> boolean(const QString &key);
    std::optional<QJsonArray> array(const QString &key);
    std::optional<QJsonObject> object(const QString &key);

    // Required variants: absent also clears ok.
    QString requiredString(const QString &key);
    qint64 requiredInteger(const QString &key);
    bool requiredBool(const QString &key);
    QJsonArray requiredArray(const QString &key);
};

// A JSON number that is whole and fits in 64 bits.
std::optional<qint64> wholeNumber(const QJsonValue &value);

// Parses a body; nothing when it is not valid JSON.
std::optional<QJsonDocument> parse(const QByteArray &body);

// Compact JSON text with "/" written as "\/" (the stored and sent form of the app's records).
QByteArray compactWithEscapedSlashes(const QJsonDocument &doc);

} // namespace sorvane::json
