#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace sorvane::ini {

// The INI text QSettings (IniFormat) reads and writes, for the values the settings store keeps:
// texts, lists of texts and byte arrays. Keys are full paths ("group/name").
QByteArray encode(const QMap<QString, QVariant> &values);

struct Decoded {
    QMap<QString, QVariant> values; // every entry whose line was read whole
    bool damaged = false;           // some of the text could not be read
};

// Reads what it can of a damaged text and says so. A line is damaged when it holds a NUL byte
// or bad UTF-8, is neither a section, a comment nor key=value, has an unterminated value or a
// key character the writer escapes, or is the last one and has no line break (the text was
// cut). A damaged section line, or a key given twice in a section (its heading was lost), drops
// the entries of that section: they cannot be told apart from another section's.
Decoded decode(const QByteArray &text);

} // namespace sorvane::ini
