#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

// Desktop stand-in for the system share sheet: the link and the message go to the
// clipboard, and `didShare` tells the app (and tests) what was shared.
class ShareSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using LinkMaker = std::function<QUrl(const QString &path)>;

    static ShareSheet &shared();
    static ShareSheet *create(QQmlEngine *, QJSEngine *);

    // Links come from the links module's shareURL; tests may install another builder.
    static void setLinkMaker(LinkMaker maker);
    static QUrl linkFor(const QString &path);

    // "A — B on Sorvane"
    static QString songMessage(const QString &title, const QString &artist);
    // The clipboard text: the message, then the link on its own line.
    static QString clipboardText(const QUrl &item, const QString &message);

    Q_INVOKABLE void share(const QUrl &item, const QString &subject, const QString &message);
    Q_INVOKABLE void shareSong(const QString &id, const QString &title, const QString &artist);

signals:
    void didShare(const QUrl &item, const QString &subject, const QString &message);

private:
    explicit ShareSheet(QObject *parent = nullptr);
};

} // namespace sorvane
