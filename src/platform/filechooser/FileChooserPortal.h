#pragma once

#include <QDBusArgument>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class QWindow;

namespace sorvane {

// One rule of a chooser filter as the desktop portal takes it: kind 0 is a glob ("*.png"),
// kind 1 a MIME type ("image/*").
struct PortalFilterRule {
    uint kind = 1;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalFilterRule> rules;
};
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule);
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter);

// The desktop's own file chooser, reached through the XDG desktop portal
// (org.freedesktop.portal.FileChooser): the dialog the listener knows from every other app,
// and the only one that can reach files outside a sandbox. Exactly one of picked, cancelled or
// unavailable follows each accepted request, always later than the call.
class FileChooserPortal final : public QObject {
    Q_OBJECT
public:
    explicit FileChooserPortal(QObject *parent = nullptr);
    ~FileChooserPortal() override;

    // Asks for one file. False (and nothing follows) while an earlier request is still open.
    bool openFile(const QString &title, const QList<PortalFilter> &filters, QWindow *parent = nullptr);
    bool isOpen() const { return !m_handle.isEmpty(); }

    // The bus name the portal is reached at; tests point it at a fake.
    static QString serviceName();
    static void setServiceName(const QString &name);

signals:
    void picked(const QUrl &file);
    void cancelled();
    // No portal on this desktop (or it has no file chooser): the caller shows its own dialog.
    void unavailable();

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void listenAt(const QString &handle);
    void finish();

    QString m_service;
    QString m_handle;
};

} // namespace sorvane

Q_DECLARE_METATYPE(sorvane::PortalFilterRule)
Q_DECLARE_METATYPE(sorvane::PortalFilter)
