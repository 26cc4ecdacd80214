#pragma once

#include "TintPair.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// Artwork.phaseImage: the content of an asynchronous image (a PhaseImage), for screens
// that show a remote image without the artwork placeholder.
class ArtworkAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QQmlComponent *phaseImage READ phaseImage CONSTANT)
public:
    using QObject::QObject;
    QQmlComponent *phaseImage();

private:
    QPointer<QQmlComponent> m_component;
};

// The fields of Artwork and what follows from them; Artwork.qml draws it.
class ArtworkBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(sorvane::ArtworkAttached)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    // Side of the square; negative means none (the artwork takes the space it is given).
    Q_PROPERTY(qreal size READ side WRITE setSide NOTIFY shapeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool isCircle READ isCircle WRITE setIsCircle NOTIFY shapeChanged)
    Q_PROPERTY(qreal glyphSize READ glyphSize WRITE setGlyphSize NOTIFY glyphSizeChanged)
    Q_PROPERTY(sorvane::TintPair tint READ tint NOTIFY keyChanged)
    Q_PROPERTY(qreal clipRadius READ clipRadius NOTIFY shapeChanged)

public:
    explicit ArtworkBase(QQuickItem *parent = nullptr);
    static ArtworkAttached *qmlAttachedProperties(QObject *object);

    // Half the side for a circle (22 without a side), else the corner radius.
    static qreal clipRadiusFor(bool isCircle, std::optional<qreal> size, qreal cornerRadius);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    qreal side() const { return m_size; }   // not size(): QQuickItem::size() is the item's extent
    void setSide(qreal size);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal r);
    bool isCircle() const { return m_isCircle; }
    void setIsCircle(bool circle);
    qreal glyphSize() const { return m_glyphSize; }
    void setGlyphSize(qreal s);

    TintPair tint() const { return TintPair::forKey(m_key); }
    qreal clipRadius() const;

signals:
    void urlChanged();
    void keyChanged();
    void shapeChanged();
    void glyphSizeChanged();

private:
    void updateImplicitSize();

    QUrl m_url;
    QString m_key;
    qreal m_size = -1;
    qreal m_cornerRadius = 0;
    bool m_isCircle = false;
    qreal m_glyphSize = 18;
};

} // namespace sorvane
