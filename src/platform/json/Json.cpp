/*
 * Typed accessors over a QJsonObject. Each returns nothing for a missing or null key and clears
 * the Reader's ok flag when the key holds another type, so a caller can read many fields and check
 * ok once. The required variants also clear ok when the key is absent and return a fallback
 * (empty, 0 or false). Free helpers cover whole numbers, parsing and the slash-escaped compact
 * text.
 */
#include "platform/json/Json.h"

#include <cmath>

namespace sorvane::json {

bool Reader::has(const QString &key) const
{
    // Null counts as absent, the same as in every accessor.
    const QJsonValue v = obj.value(key);
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> Reader::string(const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        ok = false;
        return std::nullopt;
    }
    return v.toString();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // A string such as "5" is not a number here.
    if (!value.isDouble())
        return std::nullopt;
    // Qt's reader gives every whole number within 64 bits as qint64, integer text exactly; one
    // written with a fraction or an exponent beyond 2^53 may already have been rounded, which
    // this reader cannot tell from here (the catalogue's one-pass reader refuses those).
    const QVariant variant = value.toVariant();
    // Integer text such as 42 arrives with an integer type id and is returned exactly; 42.0
    // arrives as a double and goes through the checks below.
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const double d = value.toDouble();
    // Refuses NaN, infinities, fractions such as 1.5 and magnitudes such as 1e16, where doubles no
    // longer hold every integer.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<qint64> Reader::integer(const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    auto n = wholeNumber(v);
    // A present but non-whole value clears ok and returns nothing.
    if (!n)
        ok = false;
    return n;
}

std::optional<double> Reader::number(const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble()) {
        ok = false;
        return std::nullopt;
    }
    // Accepts any JSON number, whole ones included.
    return v.toDouble();
}

std::optional<bool> Reader::boolean(const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool()) {
        ok = false;
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<QJsonArray> Reader::array(const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isArray()) {
        ok = false;
        return std::nullopt;
    }
    return v.toArray();
}

std::optional<QJsonObject> Reader::object(const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject()) {
        ok = false;
        return std::nullopt;
    }
    return v.toObject();
}

QString Reader::requiredString(const QString &key)
{
    // string already clears ok on a wrong type; this adds the absent case. Example: a missing key
    // gives "" with ok false.
    auto v = string(key);
    if (!v)
        ok = false;
    return v.value_or(QString());
}

qint64 Reader::requiredInteger(const QString &key)
{
    auto v = integer(key);
    if (!v)
        ok = false;
    return v.value_or(0);
}

bool Reader::requiredBool(const QString &key)
{
    auto v = boolean(key);
    if (!v)
        ok = false;
    return v.value_or(false);
}

QJsonArray Reader::requiredArray(const QString &key)
{
    auto v = array(key);
    if (!v)
        ok = false;
    return v.value_or(QJsonArray());
}

std::optional<QJsonDocument> parse(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

QByteArray compactWithEscapedSlashes(const QJsonDocument &doc)
{
    // A "/" can only stand inside a string in JSON text, so a plain replace is exact.
    QByteArray text = doc.toJson(QJsonDocument::Compact);
    // Example: {"u":"a/b"} becomes {"u":"a\/b"}.
    text.replace("/", "\\/");
    return text;
}

} // namespace sorvane::json
