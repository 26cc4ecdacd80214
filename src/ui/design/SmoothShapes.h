#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };

// A rounded rectangle with continuous (smooth) corners: each corner eases from the straight
// edge into the curve over about 1.53 × radius instead of meeting a circular arc. Corners not
// in `corners` stay square. A radius of half the short side or more gives a capsule.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius, int corners = AllCorners);

// Fill and outline on a continuous rounded rectangle: cards, fields, tiles, placeholders.
// Drawn as scene-graph geometry (vertex-coloured triangles with a one-pixel soft edge), so
// no image or texture is kept per shape; the software renderer, which draws no geometry of
// ours, gets the shape painted into an image instead.
class SmoothRect : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(int corners READ corners WRITE setCorners NOTIFY shapeChanged)
public:
    explicit SmoothRect(QQuickItem *parent = nullptr);
    // The shape through a painter, in item coordinates.
    void paint(QPainter *painter);

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal w);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    int corners() const { return m_corners; }
    void setCorners(int c);

signals:
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_color = Qt::transparent;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
    qreal m_radius = 0;
    int m_corners = AllCorners;
};

// A glyph filled with a diagonal gradient over a soft coloured shadow (the verified seal).
class GradientGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QString family READ family WRITE setFamily NOTIFY glyphChanged)
    Q_PROPERTY(qreal pixelSize READ pixelSize WRITE setPixelSize NOTIFY glyphChanged)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY glyphChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY glyphChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY glyphChanged)
    Q_PROPERTY(qreal shadowRadius READ shadowRadius WRITE setShadowRadius NOTIFY glyphChanged)
public:
    explicit GradientGlyph(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QString glyph() const { return m_glyph; }
    void setGlyph(const QString &g);
    QString family() const { return m_family; }
    void setFamily(const QString &f);
    qreal pixelSize() const { return m_pixelSize; }
    void setPixelSize(qreal s);
    QColor startColor() const { return m_start; }
    void setStartColor(const QColor &c);
    QColor endColor() const { return m_end; }
    void setEndColor(const QColor &c);
    QColor shadowColor() const { return m_shadow; }
    void setShadowColor(const QColor &c);
    qreal shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(qreal r);

    // Gaussian blur of a premultiplied image in place (sigma in pixels).
    static void blur(QImage &image, qreal sigma);

signals:
    void glyphChanged();

private:
    void changed();
    QString m_glyph;
    QString m_family;
    qreal m_pixelSize = 12;
    QColor m_start = Qt::white;
    QColor m_end = Qt::white;
    QColor m_shadow = Qt::transparent;
    qreal m_shadowRadius = 0;
};

// The soft shadow a rounded shape casts, drawn on the CPU from a small blurred tile that is
// stretched like a nine-patch, so no shader is built and a resize costs no new blur. The item
// covers the shape grown by `reach` on every side; the shape is `radius`-rounded with
// continuous corners (as SmoothRect), `blur` is the blur radius (sigma (blur + 1) / 3.3333),
// `offsetY` moves the shadow down, and `hollow` cuts the shape itself away, for chrome that
// is translucent and must not be darkened by its own shadow.
class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shadowChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(bool hollow READ hollow WRITE setHollow NOTIFY shadowChanged)
    Q_PROPERTY(qreal reach READ reach NOTIFY shadowChanged)
public:
    explicit SoftShadow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal blur() const { return m_blur; }
    void setBlur(qreal b);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal y);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    bool hollow() const { return m_hollow; }
    void setHollow(bool h);
    int reach() const;

    // The shadow of a shape of `shape` device pixels, `pad` pixels around it.
    static QImage render(QSize shape, int pad, qreal radius, qreal sigma, qreal offsetY, QColor color, bool hollow);

    // A hollow shadow as triangles whose corners carry the shadow's coverage (0 to 1), for
    // the GL renderer: drawn with the same program as every other flat shape, with no image
    // or texture. `shape` is in item units; `step` is the finest spacing worth drawing (a
    // device pixel). Used where the blur is small beside the corner radius, so the shadow's
    // edge is as a blur leaves it.
    struct Mesh {
        QList<QPointF> at;
        QList<float> coverage;
        QList<quint32> index;
    };
    static Mesh hollowMesh(const QRectF &shape, qreal radius, qreal sigma, qreal offsetY, qreal step);
    static bool drawnAsMesh(qreal radius, qreal sigma) { return radius >= 2 * sigma; }

signals:
    void shadowChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    enum class Drawn { Undecided, Painted, Mesh };
    Drawn m_drawn = Drawn::Undecided;   // fixed once chosen: the two kinds of node never swap
    qreal m_radius = 0;
    qreal m_blur = 12;
    qreal m_offsetY = 0;
    QColor m_color = QColor(0, 0, 0, 90);
    bool m_hollow = false;
};

} // namespace sorvane
