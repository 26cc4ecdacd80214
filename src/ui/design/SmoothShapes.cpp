#include "SmoothShapes.h"

#include "Symbols.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace sorvane {
namespace {

// One corner in a frame where the edge arrives along `u` and leaves along `v`; the canonical
// coordinates (a along u, b along v) are those of the top-right corner with y pointing down.
struct CornerFrame {
    QPointF c, u, v;
    QPointF at(qreal a, qreal b) const { return c + a * u + b * v; }
};

void addContinuousCorner(QPainterPath &path, const CornerFrame &f, qreal r)
{
    path.lineTo(f.at(-1.52866483 * r, 0));
    path.cubicTo(f.at(-1.08849323 * r, 0), f.at(-0.86840689 * r, 0), f.at(-0.63149399 * r, 0.07491100 * r));
    path.cubicTo(f.at(-0.37282392 * r, 0.16905899 * r), f.at(-0.16906013 * r, 0.37282401 * r),
                 f.at(-0.07491176 * r, 0.63149399 * r));
    path.cubicTo(f.at(0, 0.86840701 * r), f.at(0, 1.08849299 * r), f.at(0, 1.52866483 * r));
}

void addCircularCorner(QPainterPath &path, const CornerFrame &f, qreal r)
{
    constexpr qreal k = 0.55228475;   // cubic approximation of a quarter circle
    path.lineTo(f.at(-r, 0));
    path.cubicTo(f.at(-r + k * r, 0), f.at(0, r - k * r), f.at(0, r));
}

constexpr qreal kSmoothing = 1.52866483;

qreal devicePixelRatio(const QQuickItem *item)
{
    return item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
}
} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius, int corners)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    qreal r = std::max<qreal>(0, radius);
    if (r <= 0 || !(corners & AllCorners)) {
        path.addRect(rect);
        return path;
    }
    // A radius the smoothing cannot fit falls back to circular corners (a capsule at most).
    const bool continuous = r * kSmoothing <= limit;
    if (!continuous)
        r = std::min(r, limit);
    const qreal reach = continuous ? r * kSmoothing : r;

    const QPointF tl = rect.topLeft(), tr = rect.topRight(), br = rect.bottomRight(), bl = rect.bottomLeft();
    const CornerFrame frames[4] = {
        {tr, {1, 0}, {0, 1}},
        {br, {0, 1}, {-1, 0}},
        {bl, {-1, 0}, {0, -1}},
        {tl, {0, -1}, {1, 0}},
    };
    const int flags[4] = {TopRight, BottomRight, BottomLeft, TopLeft};

    path.moveTo((corners & TopLeft) ? QPointF(tl.x() + reach, tl.y()) : tl);
    for (int i = 0; i < 4; ++i) {
        if (!(corners & flags[i])) {
            path.lineTo(frames[i].c);
            continue;
        }
        if (continuous)
            addContinuousCorner(path, frames[i], r);
        else
            addCircularCorner(path, frames[i], r);
    }
    path.closeSubpath();
    return path;
}

// ---- SmoothRect

namespace {

QColor premultiplied(const QColor &c, qreal coverage = 1)
{
    const qreal a = c.alphaF() * std::clamp<qreal>(coverage, 0, 1);
    return QColor::fromRgbF(c.redF() * a, c.greenF() * a, c.blueF() * a, a);
}

// The outline of a shape flattened at device resolution, counter-clockwise or not, without
// repeated points; with each point's outward miter direction (unit along the edges' normals).
struct Contour {
    QList<QPointF> points, miters;
};

// Each point's outward miter for a closed outline without repeated points.
Contour withMiters(Contour out)
{
    const qsizetype n = out.points.size();
    if (n < 3) {
        out.points.clear();
        return out;
    }
    qreal area = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &a = out.points[i], &b = out.points[(i + 1) % n];
        area += a.x() * b.y() - b.x() * a.y();
    }
    const qreal side = area > 0 ? 1 : -1;   // y points down: positive area turns clockwise
    auto normal = [&](const QPointF &a, const QPointF &b) {
        const QPointF d = b - a;
        const qreal len = std::hypot(d.x(), d.y());
        return len > 0 ? QPointF(-d.y(), d.x()) * (-side / len) : QPointF();
    };
    out.miters.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF before = normal(out.points[(i + n - 1) % n], out.points[i]);
        const QPointF after = normal(out.points[i], out.points[(i + 1) % n]);
        QPointF m = before + after;
        const qreal len = std::hypot(m.x(), m.y());
        m = len > 0 ? m / len : after;
        const qreal cosHalf = std::max<qreal>(0.35, QPointF::dotProduct(m, after));
        out.miters[i] = m / cosHalf;
    }
    return out;
}

Contour contourOf(const QPainterPath &path, qreal dpr)
{
    Contour out;
    const QList<QPolygonF> polys = path.toSubpathPolygons(QTransform::fromScale(dpr, dpr));
    if (polys.isEmpty())
        return out;
    for (const QPointF &p : polys.first()) {
        const QPointF q = p / dpr;
        if (out.points.isEmpty() || QLineF(out.points.last(), q).length() * dpr > 0.05)
            out.points.append(q);
    }
    while (out.points.size() > 2 && QLineF(out.points.last(), out.points.first()).length() * dpr <= 0.05)
        out.points.removeLast();
    return withMiters(std::move(out));
}

// The same outline with points added along its straight edges, at most `step` apart within
// `reach` of either end of an edge; an edge's middle, further from both ends, stays one span.
Contour densified(const Contour &contour, qreal step, qreal reach)
{
    Contour out;
    const qsizetype n = contour.points.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = contour.points[i], b = contour.points[(i + 1) % n];
        const qreal length = QLineF(a, b).length();
        out.points.append(a);
        if (length <= step)
            continue;
        if (length <= 2 * reach + step) {
            const int parts = int(std::ceil(length / step));
            for (int k = 1; k < parts; ++k)
                out.points.append(a + (b - a) * (qreal(k) / parts));
            continue;
        }
        const QPointF along = (b - a) / length;
        for (qreal d = step; d < reach; d += step)
            out.points.append(a + along * d);
        out.points.append(a + along * reach);
        out.points.append(b - along * reach);
        for (qreal d = reach - step; d > 0; d -= step)
            out.points.append(b - along * d);
    }
    return withMiters(std::move(out));
}

// Triangles with a colour (premultiplied) at each corner, drawn through Qt's vertex-colour
// material.
QSGGeometryNode *flatNode(const QList<QPointF> &at, const QList<QColor> &colors, const QList<quint32> &index)
{
    const int vertexCount = int(at.size());
    // 16-bit indices whenever they reach, so the renderer can merge the shape into one draw
    // with its neighbours through the same shader program as Qt's own plain rectangles.
    const bool shortIndices = vertexCount <= 0xffff;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), vertexCount, int(index.size()),
                                     shortIndices ? QSGGeometry::UnsignedShortType : QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    auto *v = geometry->vertexDataAsColoredPoint2D();
    for (int i = 0; i < vertexCount; ++i) {
        const QColor &c = colors[i];
        v[i].set(float(at[i].x()), float(at[i].y()), uchar(c.red()), uchar(c.green()), uchar(c.blue()), uchar(c.alpha()));
    }
    for (qsizetype k = 0; k < index.size(); ++k) {
        if (shortIndices)
            geometry->indexDataAsUShort()[k] = quint16(index[k]);
        else
            geometry->indexDataAsUInt()[k] = index[k];
    }
    auto *node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// Triangles joining ring to ring, `n` points a ring, and a fan from the last ring to the
// vertex after it when `centre`.
QList<quint32> ringIndices(int n, int ringCount, bool centre)
{
    QList<quint32> index;
    index.reserve(6 * n * (ringCount - 1) + (centre ? 3 * n : 0));
    for (int r = 0; r + 1 < ringCount; ++r)
        for (int i = 0; i < n; ++i) {
            const quint32 a = r * n + i, b = r * n + (i + 1) % n, c = (r + 1) * n + i, d = (r + 1) * n + (i + 1) % n;
            index << a << b << c << c << b << d;
        }
    if (centre) {
        const quint32 last = (ringCount - 1) * n, mid = ringCount * n;
        for (int i = 0; i < n; ++i)
            index << mid << last + i << last + (i + 1) % n;
    }
    return index;
}

// Rings of vertices along a contour, each ring at an inward offset (device pixels) with its
// colour, joined ring to ring by triangles; `centre` closes the innermost ring into a fan.
struct Ring {
    qreal inset;
    QColor color;
};

QSGGeometryNode *ringsNode(const Contour &contour, const QList<Ring> &rings, const QColor *centre, qreal dpr)
{
    const int n = int(contour.points.size());
    const int ringCount = int(rings.size());
    QList<QPointF> at;
    QList<QColor> colors;
    for (const Ring &ring : rings)
        for (int i = 0; i < n; ++i) {
            at << contour.points[i] - contour.miters[i] * (ring.inset / dpr);
            colors << ring.color;
        }
    if (centre) {
        QPointF mid;
        for (const QPointF &p : contour.points)
            mid += p;
        at << mid / n;
        colors << *centre;
    }
    return flatNode(at, colors, ringIndices(n, ringCount, centre));
}

// The node the software renderer draws: the shape painted into an image.
class PaintedShapeNode final : public QSGNode {
public:
    QSGImageNode *image = nullptr;   // a child, owned as children are
    std::unique_ptr<QSGTexture> texture;
};

} // namespace

SmoothRect::SmoothRect(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setAntialiasing(true);
    connect(this, &SmoothRect::shapeChanged, this, [this] { update(); });
}

void SmoothRect::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SmoothRect::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = boundingRect();
    if (m_color.alpha() > 0)
        painter->fillPath(continuousRoundedRect(box, m_radius, m_corners), m_color);
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        const qreal half = m_borderWidth / 2;
        QPen pen(m_borderColor, m_borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->strokePath(continuousRoundedRect(box.adjusted(half, half, -half, -half),
                                                  std::max<qreal>(0, m_radius - half), m_corners),
                            pen);
    }
}

QSGNode *SmoothRect::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QRectF box = boundingRect();
    const bool fill = m_color.alpha() > 0;
    const bool border = m_borderWidth > 0 && m_borderColor.alpha() > 0;
    if (box.isEmpty() || (!fill && !border) || !window()) {
        delete old;
        return nullptr;
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();

    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = static_cast<PaintedShapeNode *>(old);
        if (!node) {
            node = new PaintedShapeNode;
            node->image = window()->createImageNode();
            node->appendChildNode(node->image);
        }
        QImage image(QSize(qCeil(box.width() * dpr), qCeil(box.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter);
        painter.end();
        std::unique_ptr<QSGTexture> texture(window()->createTextureFromImage(image));
        node->image->setTexture(texture.get());
        node->texture = std::move(texture);
        node->image->setRect(QRectF(box.topLeft(), QSizeF(image.width() / dpr, image.height() / dpr)));
        node->image->setFiltering(QSGTexture::Linear);
        return node;
    }

    // Rebuilt whole: shapes change seldom and have a few hundred vertices.
    delete old;
    auto *node = new QSGNode;
    const Contour outer = contourOf(continuousRoundedRect(box, m_radius, m_corners), dpr);
    if (outer.points.isEmpty())
        return node;
    // A soft edge one device pixel wide, centred on the outline.
    if (fill) {
        const QColor c = premultiplied(m_color);
        node->appendChildNode(ringsNode(outer, {{-0.5, QColor(0, 0, 0, 0)}, {0.5, c}}, &c, dpr));
    }
    if (border) {
        const qreal w = std::min(m_borderWidth, std::min(box.width(), box.height()) / 2) * dpr;
        const QColor none(0, 0, 0, 0);
        if (w >= 1) {
            const QColor c = premultiplied(m_borderColor);
            node->appendChildNode(ringsNode(outer, {{-0.5, none}, {0.5, c}, {w - 0.5, c}, {w + 0.5, none}}, nullptr, dpr));
        } else {
            // Thinner than a pixel: one soft line whose coverage is the border's width.
            const QColor c = premultiplied(m_borderColor, 2 * w / (w + 1));
            node->appendChildNode(ringsNode(outer, {{-0.5, none}, {w / 2, c}, {w + 0.5, none}}, nullptr, dpr));
        }
    }
    return node;
}

void SmoothRect::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    emit shapeChanged();
}

void SmoothRect::setBorderColor(const QColor &c)
{
    if (c == m_borderColor)
        return;
    m_borderColor = c;
    emit shapeChanged();
}

void SmoothRect::setBorderWidth(qreal w)
{
    if (qFuzzyCompare(w, m_borderWidth))
        return;
    m_borderWidth = w;
    emit shapeChanged();
}

void SmoothRect::setRadius(qreal r)
{
    if (qFuzzyCompare(r, m_radius))
        return;
    m_radius = r;
    emit shapeChanged();
}

void SmoothRect::setCorners(int c)
{
    if (c == m_corners)
        return;
    m_corners = c;
    emit shapeChanged();
}

// ---- GradientGlyph

GradientGlyph::GradientGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_family(Symbols::family())
{
    setAntialiasing(true);
}

void GradientGlyph::changed()
{
    update();
    emit glyphChanged();
}

namespace {
// One box average along a line of premultiplied pixels: out[x] is the mean of the `size`
// pixels from x - `before`, with transparency beyond the ends. A running sum keeps it at a
// few operations a pixel whatever the size.
void boxLine(const QRgb *in, QRgb *out, int n, int size, int before)
{
    int a = 0, r = 0, g = 0, b = 0;
    const auto add = [&](int i, int sign) {
        if (i < 0 || i >= n)
            return;
        const QRgb p = in[i];
        a += sign * int(qAlpha(p));
        r += sign * int(qRed(p));
        g += sign * int(qGreen(p));
        b += sign * int(qBlue(p));
    };
    for (int i = -before; i < size - before; ++i)
        add(i, 1);
    const int half = size / 2;
    for (int x = 0; x < n; ++x) {
        out[x] = qRgba((r + half) / size, (g + half) / size, (b + half) / size, (a + half) / size);
        add(x - before, -1);
        add(x - before + size, 1);
    }
}

// Three centred box averages in a row come within a few levels of a Gaussian at a cost that
// does not grow with sigma; the widths (odd, two sizes at most) are chosen so that their
// variances add up to sigma's.
std::array<int, 3> boxWidths(qreal sigma)
{
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const qreal wide = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    const int narrow = std::clamp(int(std::lround(wide)), 0, 3);
    return {narrow > 0 ? lower : lower + 2, narrow > 1 ? lower : lower + 2, narrow > 2 ? lower : lower + 2};
}

// A narrow blur is cheap to do exactly, and there three boxes would be too coarse.
constexpr qreal kBoxesFromSigma = 2.5;

void kernelLine(const QRgb *in, QRgb *out, int n, const std::vector<float> &kernel)
{
    const int half = int(kernel.size()) / 2;
    for (int x = 0; x < n; ++x) {
        float a = 0, r = 0, g = 0, b = 0;
        for (int k = std::max(-half, -x); k <= half && x + k < n; ++k) {
            const QRgb p = in[x + k];
            const float weight = kernel[k + half];
            a += qAlpha(p) * weight;
            r += qRed(p) * weight;
            g += qGreen(p) * weight;
            b += qBlue(p) * weight;
        }
        out[x] = qRgba(int(r + 0.5f), int(g + 0.5f), int(b + 0.5f), int(a + 0.5f));
    }
}

std::vector<float> gaussianKernel(qreal sigma)
{
    const int half = int(std::ceil(sigma * 3));
    std::vector<float> kernel(2 * half + 1);
    float sum = 0;
    for (int i = -half; i <= half; ++i)
        sum += kernel[i + half] = std::exp(-(i * i) / float(2 * sigma * sigma));
    for (float &k : kernel)
        k /= sum;
    return kernel;
}
} // namespace

void GradientGlyph::blur(QImage &image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const bool boxes = sigma >= kBoxesFromSigma;
    const std::array<int, 3> widths = boxes ? boxWidths(sigma) : std::array<int, 3>{};
    const std::vector<float> kernel = boxes ? std::vector<float>() : gaussianKernel(sigma);
    const int w = image.width(), h = image.height();
    std::vector<QRgb> line(std::max(w, h)), scratch(std::max(w, h));
    const auto blurLine = [&](QRgb *pixels, int n) {
        if (boxes) {
            boxLine(pixels, scratch.data(), n, widths[0], widths[0] / 2);
            boxLine(scratch.data(), pixels, n, widths[1], widths[1] / 2);
            boxLine(pixels, scratch.data(), n, widths[2], widths[2] / 2);
        } else {
            kernelLine(pixels, scratch.data(), n, kernel);
        }
        std::copy(scratch.data(), scratch.data() + n, pixels);
    };
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto pixel = [&](int x, int y) -> QRgb & { return reinterpret_cast<QRgb *>(bits + y * stride)[x]; };
    for (int y = 0; y < h; ++y)
        blurLine(&pixel(0, y), w);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            line[y] = pixel(x, y);
        blurLine(line.data(), h);
        for (int y = 0; y < h; ++y)
            pixel(x, y) = line[y];
    }
}

void GradientGlyph::paint(QPainter *painter)
{
    if (m_glyph.isEmpty())
        return;
    QFont font(m_family);
    font.setPixelSize(std::max(1, qRound(m_pixelSize)));
    QPainterPath glyph;
    glyph.addText(0, 0, font, m_glyph);
    const QRectF ink = glyph.boundingRect();
    const QRectF box = boundingRect();
    glyph.translate(box.center() - ink.center());
    const QRectF placed = glyph.boundingRect();

    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shadow.alpha() > 0 && m_shadowRadius > 0) {
        const qreal dpr = devicePixelRatio(this);
        QImage shadow((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter p(&shadow);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.fillPath(glyph, m_shadow);
        }
        // A shadow's radius is its blur radius; the Gaussian's sigma is half of it.
        blur(shadow, m_shadowRadius * dpr / 2);
        shadow.setDevicePixelRatio(dpr);
        painter->drawImage(box.topLeft(), shadow);
    }
    QLinearGradient gradient(placed.topLeft(), placed.bottomRight());
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    painter->fillPath(glyph, gradient);
}

void GradientGlyph::setGlyph(const QString &g)
{
    if (g == m_glyph)
        return;
    m_glyph = g;
    changed();
}

void GradientGlyph::setFamily(const QString &f)
{
    if (f == m_family)
        return;
    m_family = f;
    changed();
}

void GradientGlyph::setPixelSize(qreal s)
{
    if (qFuzzyCompare(s, m_pixelSize))
        return;
    m_pixelSize = s;
    changed();
}

void GradientGlyph::setStartColor(const QColor &c)
{
    if (c == m_start)
        return;
    m_start = c;
    changed();
}

void GradientGlyph::setEndColor(const QColor &c)
{
    if (c == m_end)
        return;
    m_end = c;
    changed();
}

void GradientGlyph::setShadowColor(const QColor &c)
{
    if (c == m_shadow)
        return;
    m_shadow = c;
    changed();
}

void GradientGlyph::setShadowRadius(qreal r)
{
    if (qFuzzyCompare(r, m_shadowRadius))
        return;
    m_shadowRadius = r;
    changed();
}

// ---- SoftShadow

namespace {
// Gaussian sigma for a blur radius, as the blur effects the shadows were tuned with.
qreal shadowSigma(qreal blur) { return (std::max<qreal>(0, blur) + 1) / 3.3333; }

// One axis of the nine-patch: the tile's middle pixel is stretched over whatever the item
// has beyond the tile; an item no larger than the tile is drawn from it one to one.
struct Span { int from, length; qreal to, extent; };
QList<Span> spans(int tileLength, int itemLength, int border, qreal dpr)
{
    if (itemLength <= tileLength || border * 2 + 1 != tileLength)
        return {{0, tileLength, 0, itemLength / dpr}};
    const int tail = tileLength - border - 1;
    return {{0, border, 0, border / dpr},
            {border, 1, border / dpr, (itemLength - border - tail) / dpr},
            {border + 1, tail, (itemLength - tail) / dpr, tail / dpr}};
}
} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &SoftShadow::shadowChanged, this, [this] { update(); });
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

int SoftShadow::reach() const
{
    return int(std::ceil(3 * shadowSigma(m_blur) + std::abs(m_offsetY))) + 1;
}

QImage SoftShadow::render(QSize shape, int pad, qreal radius, qreal sigma, qreal offsetY, QColor color, bool hollow)
{
    QImage image(shape + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF box(pad, pad, shape.width(), shape.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(box.translated(0, offsetY), radius), Qt::black);
    p.end();
    GradientGlyph::blur(image, sigma);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    if (hollow) {
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillPath(continuousRoundedRect(box, radius), Qt::black);
    }
    return image;
}

namespace {
// Signed distance from `p` to a rounded box centred on the origin with half-size `half` and
// circular corners of radius `r`: negative inside.
qreal roundedBoxDistance(QPointF p, QPointF half, qreal r)
{
    const qreal qx = std::abs(p.x()) - half.x() + r, qy = std::abs(p.y()) - half.y() + r;
    return std::hypot(std::max<qreal>(qx, 0), std::max<qreal>(qy, 0)) + std::min<qreal>(std::max(qx, qy), 0) - r;
}
} // namespace

SoftShadow::Mesh SoftShadow::hollowMesh(const QRectF &shape, qreal radius, qreal sigma, qreal offsetY, qreal step)
{
    Mesh mesh;
    if (shape.isEmpty() || sigma <= 0 || step <= 0)
        return mesh;
    // A blurred shape's edge falls off as the normal distribution's tail of the distance to
    // the (shifted) shape; near the corners of a shape whose radius is well over the blur that
    // is what the blur gives too. The rings start half a step inside the shape's own outline,
    // where the cut-out begins, and end where nothing is left.
    // Along a straight edge the shading changes only near the corners, within the blur's reach
    // (and the offset's) of them. Rings and points a sigma apart keep the shading within a few
    // per cent between them, with few triangles: a software rasterizer keeps memory for every
    // triangle it bins.
    const qreal end = 3 * sigma + std::abs(offsetY);
    const Contour contour = densified(contourOf(continuousRoundedRect(shape, radius), 1 / step),
                                      std::max(step, sigma), end + radius);
    const int n = int(contour.points.size());
    if (n < 3)
        return mesh;
    QList<qreal> rings{-step / 2, step / 2};
    while (rings.last() + step < end)
        rings << std::min(end, rings.last() + std::max(step, sigma));

    const QPointF centre = shape.center() + QPointF(0, offsetY);
    const QPointF half(shape.width() / 2, shape.height() / 2);
    const qreal r = std::min(radius, std::min(half.x(), half.y()));
    for (qsizetype k = 0; k < rings.size(); ++k)
        for (int i = 0; i < n; ++i) {
            const QPointF p = contour.points[i] + contour.miters[i] * rings[k];
            mesh.at << p;
            mesh.coverage << (k == 0 ? 0.f
                                     : float(0.5 * std::erfc(roundedBoxDistance(p - centre, half, r) / (sigma * M_SQRT2))));
        }
    mesh.index = ringIndices(n, int(rings.size()), false);
    return mesh;
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    if (m_drawn == Drawn::Undecided) {
        const bool gl = window() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
        m_drawn = gl && m_hollow && drawnAsMesh(m_radius, shadowSigma(m_blur)) ? Drawn::Mesh : Drawn::Painted;
    }
    if (m_drawn == Drawn::Painted)
        return QQuickPaintedItem::updatePaintNode(old, data);

    delete old;
    const qreal pad = reach();
    const QRectF shape = boundingRect().adjusted(pad, pad, -pad, -pad);
    if (shape.isEmpty() || m_color.alpha() == 0 || !window())
        return nullptr;
    const Mesh mesh = hollowMesh(shape, m_radius, shadowSigma(m_blur), m_offsetY, 1 / window()->effectiveDevicePixelRatio());
    QList<QColor> colors;
    colors.reserve(mesh.coverage.size());
    for (const float coverage : mesh.coverage)
        colors << premultiplied(m_color, coverage);
    return flatNode(mesh.at, colors, mesh.index);
}

void SoftShadow::paint(QPainter *painter)
{
    const qreal dpr = devicePixelRatio(this);
    const int pad = qRound(reach() * dpr);
    const QSize item(qRound(width() * dpr), qRound(height() * dpr));
    const QSize shape = item - QSize(2 * pad, 2 * pad);
    if (shape.width() <= 0 || shape.height() <= 0 || m_color.alpha() == 0)
        return;
    const qreal sigma = shadowSigma(m_blur) * dpr;
    // A side longer than 2 * border + 1 has a straight, evenly shaded middle to stretch.
    const int border = int(std::ceil((m_radius * kSmoothing + 3 * shadowSigma(m_blur) + std::abs(m_offsetY)) * dpr)) + 2;
    const QSize tile(std::min(shape.width(), 2 * border + 1), std::min(shape.height(), 2 * border + 1));

    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1x%2 %3 %4 %5 %6 %7 %8")
                            .arg(tile.width()).arg(tile.height()).arg(pad).arg(m_radius * dpr)
                            .arg(sigma).arg(m_offsetY * dpr).arg(m_color.rgba(), 0, 16).arg(m_hollow);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        if (cache.size() > 32)
            cache.clear();
        found = cache.insert(key, render(tile, pad, m_radius * dpr, sigma, m_offsetY * dpr, m_color, m_hollow));
    }
    const QImage &image = *found;
    for (const Span &x : spans(image.width(), item.width(), pad + border, dpr))
        for (const Span &y : spans(image.height(), item.height(), pad + border, dpr))
            painter->drawImage(QRectF(x.to, y.to, x.extent, y.extent), image, QRectF(x.from, y.from, x.length, y.length));
}

void SoftShadow::setRadius(qreal r)
{
    if (qFuzzyCompare(r, m_radius))
        return;
    m_radius = r;
    emit shadowChanged();
}

void SoftShadow::setBlur(qreal b)
{
    if (qFuzzyCompare(b, m_blur))
        return;
    m_blur = b;
    emit shadowChanged();
}

void SoftShadow::setOffsetY(qreal y)
{
    if (qFuzzyCompare(y, m_offsetY))
        return;
    m_offsetY = y;
    emit shadowChanged();
}

void SoftShadow::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    emit shadowChanged();
}

void SoftShadow::setHollow(bool h)
{
    if (h == m_hollow)
        return;
    m_hollow = h;
    emit shadowChanged();
}

} // namespace sorvane
