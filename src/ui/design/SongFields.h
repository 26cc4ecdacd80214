#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace sorvane {

// The parts of a song the shared views draw. QML hands songs over as the Song record or
// as plain objects with the same keys; both read the same.
struct SongFields {
    QString id;
    QString title;
    QString artist;
    std::optional<QUrl> artworkURL;   // absent when missing or empty
    qint64 duration = 0;

    static std::optional<SongFields> from(const QVariant &value);
    // Every readable song of a list (Song list, JS array, variant list), in order.
    static QList<SongFields> listFrom(const QVariant &value);
};

} // namespace sorvane
