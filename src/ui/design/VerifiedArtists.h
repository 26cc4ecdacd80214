#pragma once

#include <QString>
#include <QStringList>

namespace sorvane {

// The built-in list of verified performers, in its stored order.
QStringList verifiedArtistNames();

// Lower-cased, trimmed of white space and line breaks and in composed (NFC) form, the artist
// text must equal one listed name exactly: no partial or word match.
bool isVerifiedArtist(const QString &artist);

} // namespace sorvane
