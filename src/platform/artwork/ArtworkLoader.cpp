#include "platform/artwork/ArtworkLoader.h"

#include "platform/http/Http.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <list>

namespace sorvane::artwork {
namespace {

// From 48 pixels up the steps are a quarter to a third apart, so an item is drawn from at most
// a third more pixels a side than it shows, and rows, cards and headers of nearly one size
// share a copy.
constexpr std::array<int, 19> kSides = {16, 24, 32, 48, 64, 80, 96, 128, 160, 192, 256,
                                        320, 384, 448, 512, 640, 768, 960, kLargestSide};

QString keyOf(const QUrl &url, int side)
{
    return url.toString(QUrl::FullyEncoded) + u'@' + QString::number(side);
}

// Decoded images bounded by bytes, dropping the least recently used first. A look-up by an item
// is a use; sweeping for copies no item shows is not, so it leaves the order alone (a general
// cache's look-up would count every image it visits as just used).
class ImageCache {
public:
    const QImage *use(const QString &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, *it);
        return &m_order.front().image;
    }

    void insert(const QString &key, const QImage &image)
    {
        remove(key);
        const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
        if (cost > m_limit)
            return;
        m_order.push_front({key, image, cost});
        m_index.insert(key, m_order.begin());
        m_bytes += cost;
        trim(m_limit);
    }

    // Drops the images no item shows: one an item shows shares its pixels with the copy here,
    // one held here alone is detached.
    void dropUnshown()
    {
        for (auto it = m_order.begin(); it != m_order.end();) {
            if (it->image.isDetached()) {
                m_bytes -= it->cost;
                m_index.remove(it->key);
                it = m_order.erase(it);
            } else {
                ++it;
            }
        }
    }

    void setLimit(qint64 bytes)
    {
        m_limit = bytes;
        trim(bytes);
    }
    qint64 limit() const { return m_limit; }
    qint64 bytes() const { return m_bytes; }
    int count() const { return int(m_order.size()); }
    void clear()
    {
        m_order.clear();
        m_index.clear();
        m_bytes = 0;
    }

private:
    struct Item {
        QString key;
        QImage image;
        qint64 cost;
    };
    void remove(const QString &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return;
        m_bytes -= (*it)->cost;
        m_order.erase(*it);
        m_index.erase(it);
    }
    void trim(qint64 bound)
    {
        while (m_bytes > bound && !m_order.empty())
            remove(m_order.back().key);
    }

    std::list<Item> m_order; // most recently used first
    QHash<QString, std::list<Item>::iterator> m_index;
    qint64 m_limit = kDefaultCacheBytes;
    qint64 m_bytes = 0;
};

ImageCache &imageCache()
{
    static ImageCache cache;
    return cache;
}

// Parent of the transfers under way, so those still running when the application ends are
// deleted with it.
QObject *fetchParent()
{
    static QObject *parent = nullptr;
    if (!parent) {
        parent = new QObject;
        qAddPostRoutine([] {
            delete parent;
            parent = nullptr;
        });
    }
    return parent;
}

class Fetch;
QHash<QString, Fetch *> &inFlight()
{
    static QHash<QString, Fetch *> fetches;
    return fetches;
}

// Fetches an outage stopped, kept while someone still waits for them. Few at a time (the covers
// on screen during an outage), so they are looked through in order.
QList<Fetch *> &parked()
{
    static QList<Fetch *> fetches;
    return fetches;
}

// No answer, a timeout, or the server saying it cannot answer now: the cover itself may well be
// there once the outage ends. A missing cover (404) or a body that is no picture stays failed.
bool failedForAnOutage(const http::Response &response)
{
    using Outcome = http::Response::Outcome;
    if (!response.answered())
        return response.outcome == Outcome::TransportFailed || response.outcome == Outcome::TimedOut;
    return response.status >= 500 || response.status == 408 || response.status == 429;
}

QString serverOf(const QUrl &url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + u':' + QString::number(url.port());
}

// One transfer and decode, shared by everyone waiting for the same address and side. It owns
// the transfer, so deleting it aborts the transfer.
//
// A fetch an outage stopped tells its waiters (a null image) and is parked rather than dropped:
// its waiters stay, and it is sent once more, handing them the image, when the server has shown
// it answers again (a later cover from it loaded), when one of them asks for the same cover
// again, or when one that is an item is shown again. Nothing retries on a timer, so a dead
// server sees at most one request per shown cover per showing.
class Fetch : public QObject {
    Q_OBJECT
public:
    Fetch(QString key, QUrl url, int side)
        : QObject(fetchParent()), m_key(std::move(key)), m_url(std::move(url)), m_side(side)
    {
        inFlight().insert(m_key, this);
    }
    ~Fetch() override { forget(); }

    const QString &key() const { return m_key; }
    bool isParked() const { return m_parked; }
    bool sameServer(const Fetch *other) const { return serverOf(m_url) == serverOf(other->m_url); }

    void addWaiter(const QObject *owner, Done done)
    {
        ++m_waiters;
        connect(this, &Fetch::finished, owner, [done = std::move(done)](const QImage &image) { done(image); });
        connect(owner, &QObject::destroyed, this, [this] {
            if (--m_waiters == 0)
                abandon();
        });
        // An item (anything with a `visible` property that says when it changes) asks again
        // each time it is shown while its cover is held back by an outage.
        const QMetaObject *meta = owner->metaObject();
        const int shown = meta->indexOfSignal("visibleChanged()");
        if (shown >= 0 && meta->indexOfProperty("visible") >= 0)
            connect(owner, meta->method(shown), this, metaObject()->method(metaObject()->indexOfSlot("ownerShown()")));
    }

    void start() { send(sizedAddress(m_url, m_side)); }

    // Sends a parked fetch once more; a copy cached meanwhile (the same cover loaded for someone
    // else) is handed over without one.
    void retry()
    {
        if (!m_parked)
            return;
        m_parked = false;
        parked().removeOne(this);
        if (const QImage *image = imageCache().use(m_key)) {
            finish(*image);
            return;
        }
        if (!inFlight().contains(m_key))
            inFlight().insert(m_key, this);
        start();
    }

signals:
    void finished(const QImage &image);

private slots:
    void ownerShown()
    {
        const QObject *owner = sender();
        if (m_parked && owner && owner->property("visible").toBool())
            retry();
    }

private:
    void forget()
    {
        auto found = inFlight().find(m_key);
        if (found != inFlight().end() && *found == this)
            inFlight().erase(found);
        parked().removeOne(this);
    }

    void abandon()
    {
        forget();
        m_parked = false;
        m_abandoned = true;
        deleteLater();
    }

    void park()
    {
        forget();
        if (m_abandoned)
            return;
        m_parked = true;
        parked().append(this);
        emit finished({});
    }

    void finish(const QImage &image)
    {
        forget();
        if (!m_abandoned) {
            if (!image.isNull())
                imageCache().insert(m_key, image);
            emit finished(image);
        }
        deleteLater();
    }

    // A cover came from the server: it answers again, so what an outage held back from it is
    // asked for now.
    void serverAnswers()
    {
        for (Fetch *other : std::as_const(parked())) {
            if (other->sameServer(this))
                QTimer::singleShot(0, other, &Fetch::retry);
        }
    }

    void send(const QUrl &address)
    {
        http::Request request;
        request.url = address;
        request.timeoutMs = 30000;
        request.maxBodyBytes = kMaxBodyBytes;
        http::Client::send(request, this, [this, address](const http::Response &response) {
            if (!response.ok()) {
                if (failedForAnOutage(response)) {
                    park();
                    return;
                }
                // A server that does not make sized copies may still have the address as given.
                if (response.answered() && address != m_url) {
                    send(m_url);
                    return;
                }
                finish({});
                return;
            }
            auto *watcher = new QFutureWatcher<QImage>(this);
            connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
                const QImage image = watcher->result();
                if (!image.isNull())
                    serverAnswers();
                finish(image);
            });
            watcher->setFuture(QtConcurrent::run(&decode, response.body, m_side));
        });
    }

    QString m_key;
    QUrl m_url;
    int m_side;
    int m_waiters = 0;
    bool m_abandoned = false;
    bool m_parked = false;
};

void later(const QObject *owner, Done done, QImage image)
{
    QTimer::singleShot(0, owner, [done = std::move(done), image = std::move(image)] { done(image); });
}

} // namespace

bool isLoadableAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

int sideFor(qreal pixels)
{
    if (!(pixels > 0))
        return 0;
    const int wanted = int(std::ceil(pixels - 0.01));
    const auto step = std::lower_bound(kSides.begin(), kSides.end(), wanted);
    return step == kSides.end() ? kLargestSide : *step;
}

QUrl sizedAddress(const QUrl &url, int side)
{
    static const QRegularExpression sized(QStringLiteral("^(\\d{1,4})x\\1bb(\\.[A-Za-z0-9]{1,5})?$"));
    if (side <= 0)
        return url;
    const QString path = url.path(QUrl::FullyEncoded);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString last = path.mid(slash + 1);
    const QRegularExpressionMatch m = sized.match(last);
    if (!m.hasMatch())
        return url;
    QUrl out = url;
    out.setPath(path.left(slash + 1) + QStringLiteral("%1x%1bb").arg(side) + m.captured(2), QUrl::TolerantMode);
    return out.isValid() ? out : url;
}

QImage decode(const QByteArray &body, int side)
{
    if (body.isEmpty() || side <= 0 || body.size() > kMaxBodyBytes)
        return {};
    QBuffer buffer;
    buffer.setData(body);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // The header's size decides before anything is decoded: a body claiming a huge picture
    // (a decompression bomb, or a mistake) is refused, never decoded and shrunk.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxDimension || size.height() > kMaxDimension
        || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    if (std::min(size.width(), size.height()) > side) {
        QSize target = size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        target = target.expandedTo(QSize(1, 1));
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

QImage cached(const QUrl &url, int side)
{
    if (const QImage *image = imageCache().use(keyOf(url, side)))
        return *image;
    return {};
}

void load(const QUrl &url, int side, const QObject *owner, Done done)
{
    if (!owner || !done)
        return;
    if (!isLoadableAddress(url) || side <= 0) {
        later(owner, std::move(done), {});
        return;
    }
    const QString key = keyOf(url, side);
    if (const QImage *image = imageCache().use(key)) {
        later(owner, std::move(done), *image);
        return;
    }
    if (Fetch *fetch = inFlight().value(key)) {
        fetch->addWaiter(owner, std::move(done));
        return;
    }
    // Asked again after an outage stopped it: the parked fetch goes again, for all its waiters.
    for (Fetch *fetch : std::as_const(parked())) {
        if (fetch->key() == key) {
            fetch->addWaiter(owner, std::move(done));
            fetch->retry();
            return;
        }
    }
    auto *fetch = new Fetch(key, url, side);
    fetch->addWaiter(owner, std::move(done));
    fetch->start();
}

qint64 cacheLimit() { return imageCache().limit(); }

void setCacheLimit(qint64 bytes) { imageCache().setLimit(std::max<qint64>(0, bytes)); }

qint64 cacheBytes() { return imageCache().bytes(); }

int cacheCount() { return imageCache().count(); }

void clearCache() { imageCache().clear(); }

qint64 releaseUnshown()
{
    const qint64 before = imageCache().bytes();
    imageCache().dropUnshown();
    return before - imageCache().bytes();
}

} // namespace sorvane::artwork

#include "ArtworkLoader.moc"
