#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// What these screens draw with beside the shared design system: the serif face of
// numbers and the version title, and the texts built from numbers and names.
class LibraryStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QFont serif(qreal pixelSize, int weight = QFont::Medium);
    // "12 songs", also "1 songs".
    Q_INVOKABLE static QString songCountText(int count);
    // The profile's tile number of the playlist at 0-based `position`: "01", "02", ...
    Q_INVOKABLE static QString tileNumber(int position);
};

} // namespace sorvane
