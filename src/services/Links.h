#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace sorvane {

// The bundle value of a key, trimmed of spaces and tabs at both ends (line breaks stay);
// absent when the key is missing or nothing is left after trimming.
std::optional<QString> infoPlistString(const QString &key);

// The base of every link: the bundle's "SERVER_URL" when set, else the built-in web address.
// Used exactly as read, so a base ending in "/" gives "//#/" in links.
QString linkBase();

// base + "/#/" + path; the bare base when that text is not an absolute address.
QUrl shareURL(const QString &path);
// base + suffix. Invalid (empty) when the base itself is not an absolute address.
QUrl siteURL(const QString &suffix);
QUrl termsURL();
QUrl privacyURL();

// The share paths the callers pass to shareURL.
QString songSharePath(const QString &songId);
QString albumSharePath(qint64 albumId);
QString playlistSharePath(const QUuid &playlistId);
QString mixSharePath(const QString &mixTitle);

} // namespace sorvane
