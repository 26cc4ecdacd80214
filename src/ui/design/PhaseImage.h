#pragma once

#include "SmoothShapes.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The content of an asynchronous image: once loaded, the image scaled to fill the frame
// (aspect kept, overflow cut to the rounded shape); nothing while loading or after a failure.
// It asks the artwork loader for the size it is drawn at (the frame's longer side times the
// screen's scale) and draws what it is given; it holds that one shared copy and no other.
class PhaseImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(int corners READ corners WRITE setCorners NOTIFY shapeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit PhaseImage(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &url);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    int corners() const { return m_corners; }
    void setCorners(int c);
    Status status() const { return m_status; }

    // The image drawn (null while loading or after a failure), at the size it was loaded at.
    QImage image() const { return m_image; }

signals:
    void sourceChanged();
    void shapeChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void load();
    void request(int side);
    int wantedSide() const;
    void setStatus(Status status);

    QUrl m_source;
    qreal m_radius = 0;
    int m_corners = AllCorners;
    Status m_status = Null;
    quint64 m_generation = 0;
    int m_requestedSide = 0;
    QImage m_image;
    QTimer m_grow;   // a frame that grows asks for a larger copy once it has stopped growing
};

} // namespace sorvane
