/*
 * Converts a flat map of slash-separated keys to text in the INI layout that QSettings writes, and
 * reads such text back. encode() groups keys into sections, writing each key with escapeKey() and
 * each value with encodeValue(), which uses escapeString() for text. decode() reads line by line,
 * unescaping headings and keys with unescapeKey() and values with decodeValue(). It reports damage
 * instead of failing: an unreadable line is skipped and marks the result damaged, and a section
 * that cannot be trusted is dropped whole.
 */
#include "platform/settings/IniCodec.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringDecoder>
#include <QSet>
#include <QStringList>

namespace sorvane::ini {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// (c | 0x20) lowercases a letter, so 'A' and 'a' both give 10; the result is meaningful only after
// isHexDigit().
int hexValue(char16_t c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Letters, digits, '_', '-' and '.' pass unchanged, '/' becomes a backslash, other characters up
// to 0xFF become %XX, and the rest become %UXXXX. For example, "a/b c" gives a\b%20c, U+00E9 gives
// %E9 and U+20AC gives %U20AC.
void escapeKey(const QString &key, QByteArray &out)
{
    for (const QChar qc : key) {
        const char16_t ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHex[ch / 16];
            out += kHex[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(ch >> shift) & 0xF];
        }
    }
}

// Reverses escapeKey(). A truncated escape, a non-hex digit inside one, or any other raw character
// makes the whole key unreadable.
std::optional<QString> unescapeKey(const QByteArray &raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char ch = raw.at(i);
        if (ch == '\\') {
            out += QLatin1Char('/');
        } else if (ch == '%') {
            // A 'U' after '%' selects four digits and anything else two; i then skips past the
            // digits consumed.
            const bool wide = i + 1 < raw.size() && raw.at(i + 1) == 'U';
            const int digits = wide ? 4 : 2;
            const qsizetype start = i + 1 + (wide ? 1 : 0);
            if (start + digits > raw.size())
                return std::nullopt;
            char16_t value = 0;
            for (int d = 0; d < digits; ++d) {
                const char c = raw.at(start + d);
                if (!isHexDigit(char16_t(c)))
                    return std::nullopt;
                value = char16_t(value * 16 + hexValue(char16_t(c)));
            }
            out += QChar(value);
            i = start + digits - 1;
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += QLatin1Char(ch);
        } else {
            return std::nullopt; // escapeKey() writes every other character escaped
        }
    }
    return out;
}

// A text as QSettings writes one. `utf8` false for the body of a byte array, whose bytes above
// 0x7F are written as escapes. An escape is followed by an escape for a hex digit, since a
// reader takes every hex digit after \x.
void escapeString(const QString &str, bool utf8, QByteArray &out)
{
    // start marks where this value begins in `out`, so the quotes go around this value only and
    // the space test reads its own first and last bytes.
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (qsizetype i = 0; i < str.size(); ++i) {
        const char16_t ch = str.at(i).unicode();
        // A ';', ',' or '=' quotes the whole value: a,b is written as "a,b", which decodeValue()
        // keeps as one text rather than a list.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // The flag stays set through a run of hex digits, since continue skips its reset: byte
        // 0x01 followed by AB gives \x1\x41\x42.
        if (escapeNextIfDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        // \0 also sets the flag, since a reader takes the octal digits after it: a NUL followed by
        // 5 gives \0\x35.
        case '\0': out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Control characters are always written as \x escapes, and so is everything from 0x7F
            // when utf8 is false: a byte 0xE9 in a byte array gives \xe9.
            if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (ch >= 0x7F) {
                // A surrogate pair goes out as one UTF-8 sequence.
                const qsizetype n = QChar::isHighSurrogate(ch) && i + 1 < str.size() ? 2 : 1;
                out += str.mid(i, n).toUtf8();
                i += n - 1;
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void encodeValue(const QVariant &value, QByteArray &out)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // Each byte becomes one Latin-1 character, so escapeString() with utf8 false writes bytes
        // above 0x7F as escapes, and decode's toLatin1() gives the same bytes back.
        const QByteArray bytes = value.toByteArray();
        escapeString(QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes) + QLatin1Char(')'), false, out);
        return;
    }
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        if (list.isEmpty()) {
            out += "@Invalid()"; // what QSettings writes for an empty list
            return;
        }
        // Items are joined by ", " and each is quoted when it holds a comma, so decodeValue()
        // splits only at the separators.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i)
                out += ", ";
            escapeString(list.at(i), true, out);
        }
        return;
    }
    case QMetaType::UnknownType:
        out += "@Invalid()";
        return;
    default: {
        // A text with a NUL is wrapped in @String(), and one starting with '@' gets a second '@'.
        // So @home is written @@home, and decodeValue() strips one '@' back.
        QString text = value.toString();
        if (text.contains(QChar::Null))
            text = QStringLiteral("@String(") + text + QLatin1Char(')');
        else if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        escapeString(text, true, out);
    }
    }
}

// One value as QSettings reads it back: a text, or a list when unquoted commas split it.
std::optional<QVariant> decodeValue(const QString &raw)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    bool isList = false;
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t ch = raw.at(i).unicode();
        // A backslash at the very end has nothing to escape and makes the value unreadable.
        if (ch == '\\') {
            if (++i >= n)
                return std::nullopt;
            const char16_t e = raw.at(i++).unicode();
            switch (e) {
            case 'a': current += QChar(u'\a'); break;
            case 'b': current += QChar(u'\b'); break;
            case 'f': current += QChar(u'\f'); break;
            case 'n': current += QChar(u'\n'); break;
            case 'r': current += QChar(u'\r'); break;
            case 't': current += QChar(u'\t'); break;
            case 'v': current += QChar(u'\v'); break;
            case 'x': {
                uint value = 0;
                int digits = 0;
                // \x takes every hex digit that follows, which is why escapeString() escapes a hex
                // digit that comes after one.
                for (; i < n && isHexDigit(raw.at(i).unicode()); ++i, ++digits)
                    value = value * 16 + uint(hexValue(raw.at(i).unicode()));
                if (digits == 0)
                    return std::nullopt;
                current += QChar(char16_t(value));
                break;
            }
            default:
                // An octal escape reads all the octal digits that follow, so \101 gives 'A'.
                if (e >= '0' && e <= '7') {
                    uint value = e - '0';
                    for (; i < n && raw.at(i) >= u'0' && raw.at(i) <= u'7'; ++i)
                        value = value * 8 + (raw.at(i).unicode() - '0');
                    current += QChar(char16_t(value));
                } else {
                    current += QChar(e); // \" \\ \' \? and anything else stand for themselves
                }
            }
        } else if (ch == '"') {
            // Quotes only switch quoting and are not kept; an unmatched one makes the value
            // unreadable below.
            quoted = !quoted;
            ++i;
        } else if (ch == ',' && !quoted) {
            isList = true;
            parts.append(current);
            current.clear();
            for (++i; i < n && (raw.at(i) == u' ' || raw.at(i) == u'\t'); ++i) {
            }
        } else {
            current += raw.at(i++);
        }
    }
    if (quoted)
        return std::nullopt;
    // Lists are detected before the @ forms, so a list item is never read as @ByteArray or a
    // similar form.
    if (isList) {
        parts.append(current);
        return QVariant(parts);
    }

    if (!current.startsWith(QLatin1Char('@')))
        return QVariant(current);
    if (current.startsWith(QLatin1String("@@")))
        return QVariant(current.mid(1));
    if (current == QLatin1String("@Invalid()"))
        return QVariant();
    auto wrapped = [&](QLatin1String head) -> std::optional<QString> {
        if (!current.startsWith(head))
            return std::nullopt;
        return current.mid(head.size(), current.size() - head.size() - 1);
    };
    // A wrapped form must end in ')', and its body is everything between the head and that last
    // character. @Variant bodies are read with QDataStream in Qt 4.0's format, and a stream error
    // rejects the value. Any other text starting with '@' is kept as it stands.
    const bool closed = current.endsWith(QLatin1Char(')'));
    if (auto body = wrapped(QLatin1String("@ByteArray(")))
        return closed ? std::optional<QVariant>(QVariant(body->toLatin1())) : std::nullopt;
    if (auto body = wrapped(QLatin1String("@String(")))
        return closed ? std::optional<QVariant>(QVariant(*body)) : std::nullopt;
    if (auto body = wrapped(QLatin1String("@Variant("))) {
        if (!closed)
            return std::nullopt;
        QByteArray data = body->toLatin1();
        QDataStream stream(&data, QIODevice::ReadOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        QVariant v;
        stream >> v;
        if (stream.status() != QDataStream::Ok)
            return std::nullopt;
        return v;
    }
    return QVariant(current);
}

} // namespace

QByteArray encode(const QMap<QString, QVariant> &values)
{
    // Grouped by everything before the last "/", as QSettings lays the file out.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // "audio/out/volume" goes under [audio\out] as volume, and a key without '/' goes under
        // [General].
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        sections[section].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        // Sections after the first are separated by a blank line; QMap keeps both sections and
        // keys in sorted order.
        if (!out.isEmpty())
            out += '\n';
        out += '[';
        // A section literally named General, in any case, is written with a '%' prefix so that
        // decode() does not read it as the top level.
        if (s.key().isEmpty())
            out += "General";
        else if (s.key().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            out += '%' + s.key().toLatin1();
        else
            escapeKey(s.key(), out);
        out += "]\n";
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            escapeKey(k.key(), out);
            out += '=';
            encodeValue(k.value(), out);
            out += '\n';
        }
    }
    return out;
}

Decoded decode(const QByteArray &text)
{
    Decoded out;
    QList<QByteArray> lines = (text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text).split('\n');
    // Every line is written with its break: what follows the last break is a line cut short.
    if (!lines.constLast().isEmpty())
        out.damaged = true;
    // When the text ends in '\n', the last piece is empty; either way it is dropped, so a cut-off
    // last line is never read.
    lines.removeLast();

    // The entries of one section, kept only when the whole section reads cleanly.
    QString section;
    bool sectionKnown = true;
    bool sectionTorn = false;
    QMap<QString, QVariant> entries;
    QSet<QString> seenKeys;
    // Adds the section's entries under their full keys only when the heading was readable and no
    // key repeated. A full key already added by an earlier section is removed, so [a] x=1 followed
    // later by [a] x=2 leaves no a/x at all.
    auto closeSection = [&] {
        if (sectionKnown && !sectionTorn) {
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                const QString key = section.isEmpty() ? it.key() : section + QLatin1Char('/') + it.key();
                if (seenKeys.contains(key)) {
                    out.damaged = true; // the same key twice: neither copy can be trusted
                    out.values.remove(key);
                    continue;
                }
                seenKeys.insert(key);
                out.values.insert(key, it.value());
            }
        }
        entries.clear();
        sectionTorn = false;
    };

    for (QByteArray line : std::as_const(lines)) {
        // A line with a NUL byte is skipped before trimming and marks the result damaged.
        if (line.contains('\0')) {
            out.damaged = true;
            continue;
        }
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            closeSection();
            // A heading without a closing ']' gives an empty name, which leaves the section
            // unknown, so its entries are dropped until the next heading.
            const QByteArray name = line.endsWith(']') ? line.mid(1, line.size() - 2).trimmed() : QByteArray();
            std::optional<QString> decoded;
            if (name.compare("General", Qt::CaseInsensitive) == 0)
                decoded = QString();
            else if (name.compare("%General", Qt::CaseInsensitive) == 0)
                decoded = QStringLiteral("General"); // how encode() writes a section of that name
            else if (!name.isEmpty())
                decoded = unescapeKey(name);
            sectionKnown = decoded.has_value();
            section = decoded.value_or(QString());
            out.damaged |= !sectionKnown;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // eq > 0 rejects a line with no '=' or with an empty key, and the value must decode as
        // UTF-8 without error.
        const auto key = eq > 0 ? unescapeKey(line.left(eq).trimmed()) : std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString raw = key ? QString(utf8.decode(line.mid(eq + 1).trimmed())) : QString();
        const auto value = key && !utf8.hasError() ? decodeValue(raw) : std::nullopt;
        if (!value) {
            out.damaged = true;
            continue;
        }
        if (entries.contains(*key)) {
            // A section never holds a key twice: a heading between them was lost.
            out.damaged = true;
            sectionTorn = true;
        }
        entries.insert(*key, *value);
    }
    // The last section is closed after the loop. Entries before any heading belong to the top
    // level, since section starts empty and known.
    closeSection();
    return out;
}

} // namespace sorvane::ini
