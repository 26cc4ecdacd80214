#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>

namespace sorvane {

// A placeholder colour pair: `bg` fills, `fg` draws the glyph on it.
struct TintPair {
    Q_GADGET
    QML_VALUE_TYPE(tintPair)
    Q_PROPERTY(QColor bg MEMBER bg CONSTANT)
    Q_PROPERTY(QColor fg MEMBER fg CONSTANT)
public:
    QColor bg;
    QColor fg;

    bool operator==(const TintPair &) const = default;

    static const std::array<TintPair, 6> &all();
    // djb2 over the key's UTF-8 bytes with 64-bit wrap-around; the magnitude modulo 6.
    static int indexForKey(const QString &key) { return indexForHash(djb2(key.toUtf8())); }
    static std::uint64_t djb2(const QByteArray &bytes);
    // The hash read as a signed 64-bit value; its magnitude (2^63 for the most negative) modulo 6.
    static int indexForHash(std::uint64_t hash);
    static TintPair forKey(const QString &key) { return all()[size_t(indexForKey(key))]; }
};

// QML face of the table: TintPair.forKey(key).bg
class TintPairTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TintPair)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE sorvane::TintPair forKey(const QString &key) const { return TintPair::forKey(key); }
};

} // namespace sorvane
