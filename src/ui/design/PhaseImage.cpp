/*
 * Loads artwork for a QML item at the pixel size it is drawn at, and paints it aspect-filled
 * inside a rounded outline. Setting the source or completing the component calls load, which
 * clears the image and then calls request. request either takes a cached copy or starts an
 * asynchronous load whose callback stores the image and sets the status. A generation counter lets
 * stale replies be dropped. Growth in size or pixel ratio restarts a 150 ms timer that asks for a
 * larger copy while the current one stays on screen.
 */
#include "PhaseImage.h"

#include "platform/artwork/ArtworkLoader.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>

namespace sorvane {

PhaseImage::PhaseImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &PhaseImage::shapeChanged, this, [this] { update(); });
    m_grow.setSingleShot(true);
    m_grow.setInterval(150);
    // The size is checked when the timer fires, so only the final size counts. An item that
    // failed, or whose source cannot be loaded, is not retried.
    connect(&m_grow, &QTimer::timeout, this, [this] {
        const int side = wantedSide();
        if (side > m_requestedSide && m_status != Error && artwork::isLoadableAddress(m_source))
            request(side);
    });
}

int PhaseImage::wantedSide() const
{
    // Outside a window the application's ratio is used, or 1 without an application.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    return artwork::sideFor(std::max(width(), height()) * dpr);
}

void PhaseImage::setSource(const QUrl &url)
{
    if (url == m_source)
        return;
    m_source = url;
    emit sourceChanged();
    // Before completion the source is only stored, and componentComplete loads it once all
    // properties are set.
    if (isComponentComplete())
        load();
}

void PhaseImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void PhaseImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (!isComponentComplete() || m_source.isEmpty())
        return;
    // A load that found a zero size left status Null and no request, so the first real size loads
    // at once without the timer.
    if (m_requestedSide == 0 && m_status == Null)
        load();   // it waited for a size
    else if (wantedSide() > m_requestedSide)
        m_grow.start();
}

void PhaseImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // A move to another screen may need more pixels. This only applies after a first request,
    // since an unloaded item loads at its current ratio anyway.
    if ((change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) && isComponentComplete()
        && m_requestedSide > 0 && wantedSide() > m_requestedSide)
        m_grow.start();
}

void PhaseImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void PhaseImage::load()
{
    // Bumping the generation here discards a pending reply for the old source, even when no
    // request follows.
    ++m_generation;
    m_grow.stop();
    m_requestedSide = 0;
    m_image = {};
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    if (!artwork::isLoadableAddress(m_source)) {
        setStatus(Error);
        return;
    }
    const int side = wantedSide();
    if (side == 0) {
        setStatus(Null);   // nothing to draw yet: loads once it has a size
        return;
    }
    request(side);
}

void PhaseImage::request(int side)
{
    // Each request has its own generation, so once a larger copy is asked for, a late reply for
    // the smaller one is ignored.
    const quint64 generation = ++m_generation;
    m_requestedSide = side;
    if (const QImage cached = artwork::cached(m_source, side); !cached.isNull()) {
        m_image = cached;
        update();
        setStatus(Ready);
        return;
    }
    // While a larger copy is fetched, the shown image stays up and the status does not fall back
    // to Loading.
    if (m_image.isNull())
        setStatus(Loading);
    artwork::load(m_source, side, this, [this, generation](const QImage &image) {
        if (generation != m_generation)
            return;
        if (image.isNull()) {
            // A larger copy that failed leaves the one already shown.
            if (m_image.isNull())
                setStatus(Error);
            return;
        }
        m_image = image;
        update();
        setStatus(Ready);
    });
}

void PhaseImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    // Aspect fill, centred, drawn straight from the loaded copy; the brush keeps the rounded
    // edge antialiased.
    const qreal scale = std::max(box.width() / m_image.width(), box.height() / m_image.height());
    QBrush brush(m_image);
    QTransform t;
    // Example: a 100×50 box and a 200×200 image give scale max(0.5, 0.25) = 0.5 and an offset of
    // (0, −25). The 25 that overflow at the top and at the bottom are cut off by the path.
    t.translate(box.x() + (box.width() - m_image.width() * scale) / 2, box.y() + (box.height() - m_image.height() * scale) / 2);
    t.scale(scale, scale);
    brush.setTransform(t);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->fillPath(continuousRoundedRect(box, m_radius, m_corners), brush);
}

void PhaseImage::setRadius(qreal r)
{
    if (qFuzzyCompare(r, m_radius))
        return;
    m_radius = r;
    emit shapeChanged();
}

void PhaseImage::setCorners(int c)
{
    if (c == m_corners)
        return;
    m_corners = c;
    emit shapeChanged();
}

} // namespace sorvane
