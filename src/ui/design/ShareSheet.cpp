/*
 * Sends shared links and messages to the clipboard and announces each share through didShare.
 * shareSong builds the link through linkFor, which uses an installed LinkMaker or otherwise
 * shareURL, and the text through songMessage, then hands both to share.
 */
#include "ShareSheet.h"

#include "services/Links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>
#include <QMimeData>

namespace sorvane {
namespace {
ShareSheet::LinkMaker &linkMakerSlot()
{
    // There is one builder for the whole process; while it is empty, linkFor uses shareURL.
    static ShareSheet::LinkMaker maker;
    return maker;
}

} // namespace

ShareSheet::ShareSheet(QObject *parent)
    : QObject(parent)
{
}

ShareSheet &ShareSheet::shared()
{
    // The instance is created once and never deleted, so QML and C++ callers reach the same
    // object.
    static ShareSheet *instance = new ShareSheet();
    return *instance;
}

ShareSheet *ShareSheet::create(QQmlEngine *, QJSEngine *)
{
    ShareSheet *s = &shared();
    // This keeps the QML engine from deleting the instance that shared() still returns to C++
    // code.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void ShareSheet::setLinkMaker(LinkMaker maker)
{
    linkMakerSlot() = std::move(maker);
}

QUrl ShareSheet::linkFor(const QString &path)
{
    const LinkMaker &maker = linkMakerSlot();
    return maker ? maker(path) : shareURL(path);
}

QString ShareSheet::songMessage(const QString &title, const QString &artist)
{
    return title + QStringLiteral(" \u2014 ") + artist + QStringLiteral(" on Sorvane");
}

QString ShareSheet::clipboardText(const QUrl &item, const QString &message)
{
    const QString link = item.toString(QUrl::FullyEncoded);
    if (message.isEmpty())
        return link;
    // For example, a message M and a link L give M, a newline, then L; an empty message gives L
    // alone.
    return message + u'\n' + link;
}

void ShareSheet::share(const QUrl &item, const QString &subject, const QString &message)
{
    // Without a QGuiApplication there is no clipboard, and only the signal goes out.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        auto *mime = new QMimeData;
        mime->setText(clipboardText(item, message));
        mime->setUrls({item});
        // The clipboard takes ownership of the mime data.
        app->clipboard()->setMimeData(mime);
    }
    emit didShare(item, subject, message);
}

void ShareSheet::shareSong(const QString &id, const QString &title, const QString &artist)
{
    share(linkFor(QStringLiteral("song/") + id), title, songMessage(title, artist));
}

} // namespace sorvane
