#pragma once

#include <QString>

#include <optional>

namespace sorvane {

// The track id of a "sorvane" song link, exactly as written (a leading sign stays), or nothing
// when the link is not one. Works on the raw text: the scheme comparison is case-sensitive,
// which a parsed QUrl (it lower-cases schemes) could not tell.
std::optional<QString> deepLinkTrackId(const QString &rawUrl);

} // namespace sorvane
