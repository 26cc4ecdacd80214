/*
 * Turns SVG path text into a QPainterPath and paints two fixed logos with it. PathReader walks the
 * text once, reading a command letter and then as many argument groups as follow. It keeps the
 * current point, the subpath start and the last control point, so that relative, closing and
 * smooth commands can be resolved. The logo paths are parsed on first use and kept in function
 * statics; each view scales its grid onto its own size and fills the paths with no outline.
 */
#include "Marks.h"

#include <QPainter>

namespace sorvane {
namespace marks {
namespace {

class PathReader {
public:
    explicit PathReader(QStringView data) : m_data(data) {}

    std::optional<QPainterPath> read()
    {
        QChar command;
        // The comma operator skips separators before each test. A letter switches the command; a
        // bare number reuses the current one, so "L1 2 3 4" gives two lines.
        while (skipSeparators(), m_pos < m_data.size()) {
            const QChar c = m_data.at(m_pos);
            if (c.isLetter()) {
                command = c;
                ++m_pos;
            } else if (command.isNull() || command.toUpper() == u'Z') {
                return std::nullopt; // numbers before any command, or after a close
            }
            if (!stepTracked(command))
                return std::nullopt;
            // After a move, further pairs are lines of the same kind.
            if (command == u'M')
                command = u'L';
            else if (command == u'm')
                command = u'l';
        }
        return m_path;
    }

private:
    void skipSeparators()
    {
        while (m_pos < m_data.size() && (m_data.at(m_pos).isSpace() || m_data.at(m_pos) == u','))
            ++m_pos;
    }

    std::optional<qreal> number()
    {
        skipSeparators();
        const qsizetype start = m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (m_pos < m_data.size() && m_data.at(m_pos).isDigit())
                ++m_pos;
            return m_pos > from;
        };
        // Accepts an optional sign, digits, an optional fraction and an optional exponent, with at
        // least one digit before or after the point. Reading stops at the first character that
        // cannot continue the number, so in compact text "1.5.5" gives 1.5 then .5, and "3-2"
        // gives 3 then -2.
        if (m_pos < m_data.size() && (m_data.at(m_pos) == u'-' || m_data.at(m_pos) == u'+'))
            ++m_pos;
        bool any = digits();
        if (m_pos < m_data.size() && m_data.at(m_pos) == u'.') {
            ++m_pos;
            any = digits() || any;
        }
        if (!any)
            return std::nullopt;
        if (m_pos < m_data.size() && (m_data.at(m_pos) == u'e' || m_data.at(m_pos) == u'E')) {
            ++m_pos;
            if (m_pos < m_data.size() && (m_data.at(m_pos) == u'-' || m_data.at(m_pos) == u'+'))
                ++m_pos;
            // An "e" with no exponent digits fails the whole parse rather than being left for the
            // next read.
            if (!digits())
                return std::nullopt;
        }
        bool ok = false;
        const qreal value = m_data.mid(start, m_pos - start).toDouble(&ok);
        return ok ? std::optional<qreal>(value) : std::nullopt;
    }

    std::optional<QPointF> point(bool relative)
    {
        const auto x = number();
        const auto y = x ? number() : std::nullopt;
        if (!y)
            return std::nullopt;
        // Relative points are offset from m_current, which each step updates only after reading
        // all its points, so every point of a relative curve is measured from the curve's start.
        return relative ? m_current + QPointF(*x, *y) : QPointF(*x, *y);
    }

    // Reflection of control points only follows a curve of the same kind.
    bool stepTracked(QChar command)
    {
        const QChar upper = command.toUpper();
        const bool cubic = upper == u'C' || upper == u'S';
        const bool quad = upper == u'Q' || upper == u'T';
        // The flags are set from this command after it runs, so the next S or T sees only what
        // came just before it; any other command in between turns reflection off.
        const bool ok = step(command);
        m_lastCubic = cubic;
        m_lastQuad = quad;
        return ok;
    }

    bool step(QChar command)
    {
        const bool rel = command.isLower();
        switch (command.toUpper().unicode()) {
        case u'M': {
            const auto p = point(rel);
            if (!p)
                return false;
            m_path.moveTo(*p);
            // The move also sets the subpath start that Z returns to.
            m_current = m_start = m_control = *p;
            return true;
        }
        case u'L': {
            const auto p = point(rel);
            if (!p)
                return false;
            m_path.lineTo(*p);
            m_current = m_control = *p;
            return true;
        }
        case u'H': {
            const auto x = number();
            if (!x)
                return false;
            m_current = QPointF(rel ? m_current.x() + *x : *x, m_current.y());
            m_path.lineTo(m_current);
            m_control = m_current;
            return true;
        }
        case u'V': {
            const auto y = number();
            if (!y)
                return false;
            m_current = QPointF(m_current.x(), rel ? m_current.y() + *y : *y);
            m_path.lineTo(m_current);
            m_control = m_current;
            return true;
        }
        case u'C': {
            const auto c1 = point(rel);
            const auto c2 = c1 ? point(rel) : std::nullopt;
            const auto end = c2 ? point(rel) : std::nullopt;
            if (!end)
                return false;
            m_path.cubicTo(*c1, *c2, *end);
            m_control = *c2;
            m_current = *end;
            return true;
        }
        case u'S': {
            // Without a C or S just before, the first control point is the current point. Example:
            // after a curve with second control (4,0) and end (6,2), S reflects to (8,4).
            const QPointF c1 = m_lastCubic ? 2 * m_current - m_control : m_current;
            const auto c2 = point(rel);
            const auto end = c2 ? point(rel) : std::nullopt;
            if (!end)
                return false;
            m_path.cubicTo(c1, *c2, *end);
            m_control = *c2;
            m_current = *end;
            return true;
        }
        case u'Q': {
            const auto c = point(rel);
            const auto end = c ? point(rel) : std::nullopt;
            if (!end)
                return false;
            m_path.quadTo(*c, *end);
            m_control = *c;
            m_current = *end;
            return true;
        }
        case u'T': {
            const QPointF c = m_lastQuad ? 2 * m_current - m_control : m_current;
            const auto end = point(rel);
            if (!end)
                return false;
            m_path.quadTo(c, *end);
            // The reflected control is stored, so a chain of T commands keeps reflecting.
            m_control = c;
            m_current = *end;
            return true;
        }
        case u'Z':
            m_path.closeSubpath();
            // Closing returns the current point to the subpath start, so a following relative
            // command is measured from there.
            m_current = m_control = m_start;
            return true;
        default:
            // Any unsupported letter, arcs included, fails the whole parse.
            return false;
        }
    }

    QStringView m_data;
    qsizetype m_pos = 0;
    QPainterPath m_path;
    QPointF m_current, m_start, m_control;
    bool m_lastCubic = false;
    bool m_lastQuad = false;

};

QPainterPath mustParse(const char *data)
{
    const auto path = parsePathData(QString::fromLatin1(data));
    // Only debug builds stop here; in other builds unreadable text gives an empty path.
    Q_ASSERT(path);
    QPainterPath out = path.value_or(QPainterPath());
    // Nonzero winding replaces the path's default odd-even rule, so overlapping subpaths fill by
    // their direction.
    out.setFillRule(Qt::WindingFill);
    return out;
}

} // namespace

std::optional<QPainterPath> parsePathData(QStringView data)
{
    return PathReader(data).read();
}

const QList<Entry> &googleMark()
{
    static const QList<Entry> entries{
        {QColor::fromRgbF(0.259f, 0.522f, 0.957f),
         mustParse("M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6"
                   "c4.51-4.18 7.09-10.36 7.09-17.65z")},
        {QColor::fromRgbF(0.204f, 0.659f, 0.325f),
         mustParse("M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22"
                   "-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z")},
        {QColor::fromRgbF(0.984f, 0.737f, 0.020f),
         mustParse("M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24"
                   "c0 3.88.92 7.54 2.56 10.78l7.97-6.19z")},
        {QColor::fromRgbF(0.918f, 0.263f, 0.208f),
         mustParse("M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22"
                   "l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z")},
    };
    return entries;
}

const QPainterPath &appleMark()
{
    static const QPainterPath path = mustParse(
        "M18.71 19.5c-.83 1.24-1.71 2.45-3.05 2.47-1.34.03-1.77-.79-3.29-.79-1.53 0-2 .77-3.27.82"
        "-1.31.05-2.3-1.32-3.14-2.53C4.25 17 2.94 12.45 4.7 9.39c.87-1.52 2.43-2.48 4.12-2.51"
        "1.28-.02 2.5.87 3.29.87.78 0 2.26-1.07 3.81-.91.65.03 2.47.26 3.64 1.98-.09.06-2.17 1.28-2.15 3.81"
        ".03 3.02 2.65 4.03 2.68 4.04-.03.07-.42 1.44-1.38 2.83M13 3.5c.73-.83 1.94-1.46 2.94-1.5"
        ".13 1.17-.34 2.35-1.04 3.19-.69.85-1.83 1.51-2.95 1.42-.15-1.15.41-2.35 1.05-3.11z");
    return path;
}

qreal scaleFor(const QSizeF &size, qreal grid)
{
    // The shorter side decides, and a negative side counts as 0. Example: a 96 by 60 item and grid
    // 48 give 60 / 48 = 1.25, so the G covers the top-left 60 by 60.
    return std::max<qreal>(0, std::min(size.width(), size.height())) / grid;
}

} // namespace marks

GoogleLogoView::GoogleLogoView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
    setAntialiasing(true);
}

void GoogleLogoView::paint(QPainter *painter)
{
    // Only scaling and no translation, so drawing starts at the item's top-left corner.
    const qreal s = marks::scaleFor(size(), 48);
    painter->setRenderHint(QPainter::Antialiasing);
    // No pen: the paths are only filled, with no outline widening them.
    painter->setPen(Qt::NoPen);
    painter->scale(s, s);
    for (const marks::Entry &entry : marks::googleMark()) {
        painter->setBrush(entry.color);
        painter->drawPath(entry.outline);
    }
}

AppleLogoView::AppleLogoView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
    setAntialiasing(true);
}

void AppleLogoView::setColor(const QColor &color)
{
    // Setting the same colour neither signals nor repaints; otherwise update() schedules the
    // repaint.
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void AppleLogoView::paint(QPainter *painter)
{
    const qreal s = marks::scaleFor(size(), 24);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->scale(s, s);
    painter->setBrush(m_color);
    painter->drawPath(marks::appleMark());
}

} // namespace sorvane
