#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace sorvane::ini {

// The INI text QSettings (IniFormat) reads and writes, for the values the settings store keeps:
// texts, lists of texts and byte arrays. Keys are full paths ("group/name").
QByteArray encode(const QMap<QString, QVariant> &values);

// Nothing when the text is not such a file (a damaged or foreign one): bad UTF-8, a NUL byte,
// a line that is neither a section, a comment nor key=value, or an unterminated value.
std::optional<QMap<QString, QVariant>> decode(const QByteArray &text);

} // namespace sorvane::ini
