#include "services/LyricsService.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/json/Json.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace sorvane {
namespace {

bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// A number in C-locale syntax made of ASCII only; stamps written in other digits match the
// pattern but give no time.
std::optional<double> readNumber(QStringView piece)
{
    for (QChar c : piece)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    bool ok = false;
    const double value = piece.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Minutes and seconds of one "[m:s]" stamp; nothing when it does not read or is not finite.
std::optional<double> stampTime(QStringView stamp)
{
    const QStringView inner = stamp.sliced(1, stamp.size() - 2);
    QList<QStringView> pieces;
    for (QStringView piece : inner.tokenize(u':', Qt::SkipEmptyParts))
        pieces.append(piece);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto minutes = readNumber(pieces[0]);
    const auto seconds = readNumber(pieces[1]);
    if (!minutes || !seconds)
        return std::nullopt;
    const double time = *minutes * 60 + *seconds;
    // A stamp with hundreds of digits overflows; such a time cannot be placed or shown.
    if (!std::isfinite(time))
        return std::nullopt;
    return time;
}

// Lines end at LF, CR LF or a lone CR: lyrics pasted from other systems keep their line ends.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

int g_timeoutMs = LyricsService::kDefaultTimeoutMs;

template <typename T>
void later(const QObject *owner, std::function<void(const std::optional<T> &)> done)
{
    QTimer::singleShot(0, owner, [done = std::move(done)] { done(std::nullopt); });
}

} // namespace

std::optional<LyricsService::LRCLibTrack> LyricsService::LRCLibTrack::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject obj = value.toObject();
    json::Reader reader{obj};
    LRCLibTrack track;
    track.syncedLyrics = reader.string(QStringLiteral("syncedLyrics"));
    track.plainLyrics = reader.string(QStringLiteral("plainLyrics"));
    if (!reader.ok)
        return std::nullopt;
    return track;
}

void LyricsService::setTimeoutMs(int ms) { g_timeoutMs = ms > 0 ? ms : kDefaultTimeoutMs; }

QByteArray LyricsService::userAgent()
{
    return "Sorvane/1.1.0 (" + Endpoints::current().server.toUtf8() + ")";
}

std::optional<http::Request> LyricsService::makeRequest(const QString &path, const QList<http::QueryItem> &query)
{
    const QUrl url = http::makeUrl(Endpoints::current().lrclib, QStringLiteral("/api/") + path, query);
    if (!url.isValid())
        return std::nullopt;
    http::Request request;
    request.url = url;
    request.timeoutMs = g_timeoutMs;
    request.headers = {{"User-Agent", userAgent()}};
    return request;
}

void LyricsService::getTrack(const QString &path, const QList<http::QueryItem> &query, const QObject *owner,
                             TrackDone done)
{
    const auto request = makeRequest(path, query);
    if (!request) {
        later<LRCLibTrack>(owner, std::move(done));
        return;
    }
    http::Client::send(*request, owner, [done = std::move(done)](const http::Response &response) {
        // Only exactly 200 counts; other 2xx statuses fail like any error.
        if (!response.answered() || response.status != 200) {
            done(std::nullopt);
            return;
        }
        const auto doc = json::parse(response.body);
        if (!doc || !doc->isObject()) {
            done(std::nullopt);
            return;
        }
        done(LRCLibTrack::fromJson(doc->object()));
    });
}

void LyricsService::searchTracks(const QString &path, const QList<http::QueryItem> &query, const QObject *owner,
                                 TracksDone done)
{
    const auto request = makeRequest(path, query);
    if (!request) {
        later<QList<LRCLibTrack>>(owner, std::move(done));
        return;
    }
    http::Client::send(*request, owner, [done = std::move(done)](const http::Response &response) {
        // The status is not looked at; an error object is simply not a list.
        if (!response.answered()) {
            done(std::nullopt);
            return;
        }
        const auto doc = json::parse(response.body);
        if (!doc || !doc->isArray()) {
            done(std::nullopt);
            return;
        }
        done(fromJsonArray<LRCLibTrack>(doc->array()));
    });
}

void LyricsService::fetch(const Song &song, const QObject *owner, Done done)
{
    const QList<http::QueryItem> searchQuery = {{QStringLiteral("artist_name"), song.artist},
                                                {QStringLiteral("track_name"), song.title}};
    QList<http::QueryItem> getQuery = searchQuery;
    getQuery.append({QStringLiteral("duration"), QString::number(song.duration)});

    // The search continues under the same owner, so a closed sheet drops both steps.
    QPointer<const QObject> guard(owner);
    getTrack(QStringLiteral("get"), getQuery, owner,
             [guard, searchQuery, done = std::move(done)](const std::optional<LRCLibTrack> &track) {
                 if (track) {
                     // A successful get is final, even when it holds no usable lyrics.
                     done(LyricsLookup{choose(*track), false});
                     return;
                 }
                 if (!guard)
                     return;
                 // The search decides: a list (even an empty one) is the service's answer;
                 // no answer, or one that is not a list, is a failure of the service.
                 searchTracks(QStringLiteral("search"), searchQuery, guard,
                              [done](const std::optional<QList<LRCLibTrack>> &tracks) {
                                  if (!tracks) {
                                      done(LyricsLookup{std::nullopt, true});
                                      return;
                                  }
                                  if (tracks->isEmpty()) {
                                      done(LyricsLookup{});
                                      return;
                                  }
                                  const auto synced = std::find_if(tracks->begin(), tracks->end(), [](const LRCLibTrack &t) {
                                      return t.syncedLyrics.has_value();
                                  });
                                  done(LyricsLookup{choose(synced != tracks->end() ? *synced : tracks->first()), false});
                              });
             });
}

std::optional<LyricsResult> LyricsService::choose(const LRCLibTrack &track)
{
    if (track.syncedLyrics) {
        QList<LyricLine> lines = parseLRC(*track.syncedLyrics);
        if (!lines.isEmpty())
            return LyricsResult{std::move(lines), track.plainLyrics};
    }
    if (track.plainLyrics && !track.plainLyrics->isEmpty())
        return LyricsResult{std::nullopt, track.plainLyrics};
    return std::nullopt;
}

QList<LyricLine> LyricsService::parseLRC(const QString &text)
{
    static const QRegularExpression stampPattern(QStringLiteral(R"(\[(\d+):(\d+(?:\.\d+)?)\])"),
                                                 QRegularExpression::UseUnicodePropertiesOption);

    QList<LyricLine> lines;
    qint64 counter = 0;
    for (const QStringView line : splitLines(text)) {
        // Stamps are read only at the very start of what is left: nothing is trimmed first.
        qsizetype offset = 0;
        QList<double> times;
        for (;;) {
            const QRegularExpressionMatch m = stampPattern.match(line, offset, QRegularExpression::NormalMatch,
                                                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                break;
            if (const auto time = stampTime(m.capturedView(0)))
                times.append(*time);
            offset = m.capturedEnd(0);
        }
        const QString lineText = trimBlanks(line.sliced(offset)).toString();
        for (double time : std::as_const(times))
            lines.append(LyricLine{counter++, time, lineText});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const LyricLine &a, const LyricLine &b) { return a.time < b.time; });
    return lines;
}

} // namespace sorvane
