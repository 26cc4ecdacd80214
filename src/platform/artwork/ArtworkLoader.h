#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

namespace sorvane::artwork {

// Covers and pictures loaded at the size they are drawn. An image is asked for, decoded and
// cached at a side in device pixels rounded up to one of a few steps (`sideFor`), so items of
// nearly the same size share one decoded copy. The cache is bounded by bytes; what it drops
// lives on only while an item still shows it.

// http(s) with a host: the only addresses the app loads pictures from.
bool isLoadableAddress(const QUrl &url);

// The step a drawn side of `pixels` device pixels is loaded at (0 for nothing to draw).
int sideFor(qreal pixels);
constexpr int kLargestSide = 1200;

// The address asking for a `side` × `side` copy: an address whose last path segment names its
// size as "<N>x<N>bb" (the catalogue's covers, e.g. ".../600x600bb.jpg") names `side` instead;
// any other address is left as it is.
QUrl sizedAddress(const QUrl &url, int side);

// Decodes an image body at the smallest size that still covers `side` × `side` (aspect kept,
// never enlarged), premultiplied ARGB. Null for anything that is not an image, does not say
// its size up front, or is too large to be a picture (wider or taller than kMaxDimension, or
// more than kMaxPixels), which is refused before a pixel is decoded.
QImage decode(const QByteArray &body, int side);
constexpr int kMaxDimension = 8192;
constexpr qint64 kMaxPixels = 16LL * 1024 * 1024;   // PNG is decoded whole before it is shrunk
constexpr qint64 kMaxBodyBytes = 8 * 1024 * 1024;

using Done = std::function<void(const QImage &)>;

// The cached copy of `url` at `side`, or a null image.
QImage cached(const QUrl &url, int side);

// Loads `url` at `side` (a `sideFor` step): `done` runs later on the main thread with the image,
// or with a null image when the address is refused or the load or decode fails. Dropped when
// `owner` is destroyed first; a transfer nobody waits for any more is aborted. Loads of the
// same address and side share one transfer and one decode (off the main thread).
// A load that failed for an outage (no answer, a timeout, a 5xx, 408 or 429) is not remembered
// as failed: `done` may run again, with the image, once the cover is fetched again. That
// happens when another cover from the same server loads, when the cover is asked for again, or
// when an owner that is an item (a `visible` property with `visibleChanged()`) is shown again;
// once per such event, never on a timer.
void load(const QUrl &url, int side, const QObject *owner, Done done);

// The cache's bound and content, in bytes of decoded pixels.
qint64 cacheLimit();
void setCacheLimit(qint64 bytes);
qint64 cacheBytes();
int cacheCount();
void clearCache();
// Drops the cached copies no item shows any more (the covers of screens that closed), so that
// what a pause gives back includes them. Returns the bytes dropped.
qint64 releaseUnshown();
constexpr qint64 kDefaultCacheBytes = 24LL * 1024 * 1024;

} // namespace sorvane::artwork
