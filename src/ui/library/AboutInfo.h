#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvane {

// The version, the release notes and the product's addresses that the settings screen and
// the version sheet show and open.
namespace AboutInfo {

// The configured version values; nothing when the build left them empty.
std::optional<QString> bundleShortVersion();
std::optional<QString> bundleBuildNumber();
// The values shown: "1.0" and "1" stand in for missing ones. Not trimmed.
QString shortVersion(const std::optional<QString> &configured = bundleShortVersion());
QString buildNumber(const std::optional<QString> &configured = bundleBuildNumber());
// "2.0.0 (7)".
QString versionString(const std::optional<QString> &shortVersion = bundleShortVersion(),
                      const std::optional<QString> &build = bundleBuildNumber());

struct Release {
    QString version;
    QStringList items;
};
// Newest first; within a release the items are distinct.
const QList<Release> &releaseNotes();

// The built-in web address without its scheme ("sorvane.app"); shown also when "SERVER_URL"
// points elsewhere.
QString domainName();
// The address opened for the web site: "SERVER_URL" when set, else the built-in address;
// invalid when that text is no absolute address.
QUrl webAddress();

QString supportEmail();
// The support number as shown (international, with spaces) and as dialled ("+" and digits).
QString supportPhoneDisplay();
QString supportPhoneDialled();
QUrl supportMailURL();
QUrl supportCallURL();
// Click-to-chat: the international digits without the plus sign.
QUrl supportWhatsAppURL();

// Hands a valid address to the desktop; an invalid one does nothing.
void open(const QUrl &address);

} // namespace AboutInfo

// QML face of AboutInfo: VersionInfo.shortVersion, VersionInfo.releases, ...
class VersionInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString shortVersion READ shortVersion CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)
    Q_PROPERTY(QString versionString READ versionString CONSTANT)
    // [{ version: "1.1.0", items: ["...", ...] }, ...]
    Q_PROPERTY(QVariantList releases READ releases CONSTANT)
    Q_PROPERTY(QString domainName READ domainName CONSTANT)
    Q_PROPERTY(bool hasWebAddress READ hasWebAddress CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
public:
    using QObject::QObject;

    QString shortVersion() const { return AboutInfo::shortVersion(); }
    QString buildNumber() const { return AboutInfo::buildNumber(); }
    QString versionString() const { return AboutInfo::versionString(); }
    QVariantList releases() const;
    QString domainName() const { return AboutInfo::domainName(); }
    bool hasWebAddress() const { return AboutInfo::webAddress().isValid(); }
    QString supportEmail() const { return AboutInfo::supportEmail(); }
    QString supportPhone() const { return AboutInfo::supportPhoneDisplay(); }

    Q_INVOKABLE void openWebsite() const;
    Q_INVOKABLE void openTerms() const;
    Q_INVOKABLE void openPrivacy() const;
    Q_INVOKABLE void openSupportEmail() const;
    Q_INVOKABLE void callSupport() const;
    Q_INVOKABLE void openWhatsApp() const;
};

} // namespace sorvane
