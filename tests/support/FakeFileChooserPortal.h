#pragma once

#include "FakeBusService.h"
#include "platform/filechooser/FileChooserPortal.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace sorvane::test {

// The desktop portal's file chooser on the session bus, on a connection of its own: records
// each OpenFile request and answers it when the test says how the dialog ended.
class FakeFileChooserPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    struct Request {
        QString parentWindow;
        QString title;
        QVariantMap options;
        QList<PortalFilter> filters;
        QString handle;
    };

    FakeFileChooserPortal();
    ~FakeFileChooserPortal() override;

    bool registered() const { return m_service.registered(); }
    QList<Request> requests;

    // The dialog of the latest request ended: 0 chosen (with "uris"), 1 cancelled, 2 other.
    void respond(uint response, const QVariantMap &results = {});

public slots:
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options);

private:
    FakeBusService m_service;
};

} // namespace sorvane::test
