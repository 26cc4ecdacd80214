#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The type scale: Inter at fixed pixel sizes, medium where the design says medium; Noto Serif
// (bundled in the binary, with its real medium) for the serif headings, Quicksand for the
// rounded lyrics face.
class Typography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont micro READ micro CONSTANT)

public:
    using QObject::QObject;

    // Makes the faces the app carries in its resources available by family name. Call once,
    // after the GUI application exists and before anything draws text; true if all registered.
    static bool addBundledFaces();

    static QString family() { return QStringLiteral("Inter"); }
    static QFont title();
    static QFont body();
    static QFont bodyMedium();
    static QFont caption();
    static QFont micro();

    // The sizes screens use inline (15, 13 medium, 10 medium...), outside the scale.
    Q_INVOKABLE static QFont sized(qreal pixelSize, int weight = QFont::Normal);
    // The serif design, medium unless told otherwise.
    Q_INVOKABLE static QFont serif(qreal pixelSize, int weight = QFont::Medium);
    // The rounded design.
    Q_INVOKABLE static QFont rounded(qreal pixelSize, int weight = QFont::Normal);
};

} // namespace sorvane
