#pragma once

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace sorvane::test {

// Watches the app's HTTP layer, so a test that checks "a late answer changed nothing" waits
// until that answer was dealt with instead of for a time it hopes is long enough.
// A reply counts as handled once it has finished (answered, failed or aborted), every slot on
// its finished signal, the caller's completion among them, has returned, and it has been freed.
class HttpWatch : public QObject {
    Q_OBJECT
public:
    struct Ended {
        QUrl url;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    HttpWatch();   // sees the replies that finish from now on

    // Handled replies to `path` (matched exactly), and, when a key is given, whose query holds
    // key=value; in the order they finished.
    QList<Ended> handled(const QString &path, const QString &key = {}, const QString &value = {}) const;
    // Waits until `count` such replies have been handled.
    bool waitHandled(int count, const QString &path, const QString &key = {}, const QString &value = {}) const;

    // Requests that have been sent and have not finished yet.
    static QList<QUrl> inFlight();

private:
    struct Seen {
        Ended ended;
        QPointer<QNetworkReply> reply;   // null once freed
    };
    QList<Seen> m_seen;
};

} // namespace sorvane::test
