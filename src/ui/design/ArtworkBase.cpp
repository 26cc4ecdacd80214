/*
 * Backs the QML Artwork item: each setter stores its field and emits its signal only on a real
 * change, and the shape setters share shapeChanged, which clipRadius is read on. Changing the side
 * also resets the implicit size. The attached phaseImage builds one inline PhaseImage component
 * per attached object, the first time it is read once an engine exists.
 */
#include "ArtworkBase.h"

#include <QQmlEngine>

namespace sorvane {

QQmlComponent *ArtworkAttached::phaseImage()
{
    // Made once and parented to this attached object; with no engine yet it returns null and tries
    // again on the next read.
    if (!m_component) {
        QQmlEngine *engine = qmlEngine(parent());
        if (!engine)
            return nullptr;
        m_component = new QQmlComponent(engine, this);
        m_component->setData("import Sorvane.Design\nPhaseImage {}\n", QUrl());
    }
    return m_component;
}

ArtworkBase::ArtworkBase(QQuickItem *parent)
    : QQuickItem(parent)
{
}

ArtworkAttached *ArtworkBase::qmlAttachedProperties(QObject *object)
{
    return new ArtworkAttached(object);
}

qreal ArtworkBase::clipRadiusFor(bool isCircle, std::optional<qreal> size, qreal cornerRadius)
{
    // A circle of side 64 clips at 32.
    if (isCircle)
        return size ? *size / 2 : 22;
    return cornerRadius;
}

qreal ArtworkBase::clipRadius() const
{
    // A negative side means none, so it is passed as nullopt.
    return clipRadiusFor(m_isCircle, m_size >= 0 ? std::optional<qreal>(m_size) : std::nullopt, m_cornerRadius);
}

void ArtworkBase::updateImplicitSize()
{
    // A negative side gives an implicit size of 0.
    setImplicitSize(std::max<qreal>(0, m_size), std::max<qreal>(0, m_size));
}

void ArtworkBase::setUrl(const QUrl &url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
}

void ArtworkBase::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    emit keyChanged();
}

void ArtworkBase::setSide(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    // Done before shapeChanged, so its listeners see the new implicit size.
    updateImplicitSize();
    emit shapeChanged();
}

void ArtworkBase::setCornerRadius(qreal r)
{
    if (r == m_cornerRadius)
        return;
    m_cornerRadius = r;
    emit shapeChanged();
}

void ArtworkBase::setIsCircle(bool circle)
{
    if (circle == m_isCircle)
        return;
    m_isCircle = circle;
    emit shapeChanged();
}

void ArtworkBase::setGlyphSize(qreal s)
{
    if (s == m_glyphSize)
        return;
    m_glyphSize = s;
    emit glyphSizeChanged();
}

} // namespace sorvane
