#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The one table from the app's symbol names ("play.fill", "heart", "ellipsis"...) to glyphs
// of the Material Icons font.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(double scale READ scale CONSTANT)

public:
    using QObject::QObject;

    static QString family() { return QStringLiteral("Material Icons"); }
    // Material glyphs sit inside a padded square; a symbol of size s is drawn at s × scale
    // pixels so its ink matches the size the design gives.
    static double scale() { return 1.2; }

    // The glyph for a name, or an empty text for a name the table does not hold.
    Q_INVOKABLE static QString glyph(const QString &name);
    // Whether an item is drawing rather than words: a glyph of this font, or anything hidden
    // from assistive technology (an artist's placeholder initials). A control's spoken name
    // leaves such items out.
    Q_INVOKABLE static bool isDrawing(QObject *item);
    static char32_t codepoint(const QString &name);
    static QStringList names();
};

} // namespace sorvane
