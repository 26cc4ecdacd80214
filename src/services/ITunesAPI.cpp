/*
 * Reads catalogue answers and turns them into the app's songs, albums and artists. A public
 * operation builds a path and query, `fetchItems` sends one GET through `http::Client`, and the
 * body goes through `SearchAnswerScanner` into a list of `Item`. A mapping step then turns that
 * list into records, deduplicating and trimming where the operation asks for it. `fetchMapped`
 * reports the outcome as a `Fetched` with a failure flag, and `silently` strips that flag for the
 * plain forms. Artist albums take one more step: after the catalogue answer they ask for
 * studio-album titles and filter with `selectAlbums`.
 */
#include "services/ITunesAPI.h"

#include "platform/endpoints/Endpoints.h"
#include "platform/http/Http.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace sorvane::ITunesAPI {

namespace {

// Search answers are the largest and most frequent bodies the app reads, so they are decoded in
// one pass over the text instead of through a document: the JSON is validated strictly (RFC 8259,
// UTF-8), the keys of `Item` are read with their types checked, and everything else is skipped.
// A repeated key counts by its last occurrence.
class SearchAnswerScanner {
public:
    // Only pointers into `body` are kept, so the body must outlive the scanner;
    // `decodeSearchResponse` runs it at once on the caller's array.
    explicit SearchAnswerScanner(const QByteArray &body)
        : m_p(body.constData()), m_end(body.constData() + body.size())
    {
    }

    // Gives a list only when the whole body is one object with nothing but whitespace after it,
    // and its last `results` is an array of objects whose known keys all have the right type. For
    // example, {"results":[{"trackId":"7"}]} gives nothing, and so does {"results":null}.
    std::optional<QList<Item>> run()
    {
        // A single UTF-8 byte-order mark before the JSON is accepted and skipped.
        static constexpr char bom[] = "\xEF\xBB\xBF";
        if (m_end - m_p >= 3 && std::memcmp(m_p, bom, 3) == 0)
            m_p += 3;
        skipSpace();
        if (!at('{'))
            return std::nullopt;

        // Absent covers both a missing `results` and a `results` of null, and both fail in the
        // end; WrongType is kept apart only so the scan can go on validating.
        enum class Results { Absent, Present, WrongType } state = Results::Absent;
        QList<Item> results;
        bool ok = members([&](const char *key, qsizetype length) {
            // Every other top-level key still has its value fully validated, so malformed text
            // anywhere fails the answer.
            if (!(length == 7 && std::memcmp(key, "results", 7) == 0))
                return value();
            // A repeated `results` replaces whatever an earlier one collected.
            results.clear();
            if (at('[')) {
                bool wrongType = false;
                if (!items(results, wrongType))
                    return false;
                state = wrongType ? Results::WrongType : Results::Present;
                return true;
            }
            // `value()` still walks the non-array value, so a broken value fails through `ok`
            // rather than only through `state`.
            state = at('n') ? Results::Absent : Results::WrongType;
            return value();
        });
        skipSpace();
        // A leftover byte after the closing brace, such as a second object, makes the body
        // unreadable.
        if (!ok || m_p != m_end || state != Results::Present)
            return std::nullopt;
        return results;
    }

private:
    // Known fields index the `wrong` flags in `items`. `Unknown` equals `FieldCount`, so it must
    // never be used as an index; `items` returns before it would be.
    enum Field {
        WrapperType, Kind, TrackId, CollectionId, ArtistId, TrackName, CollectionName, ArtistName,
        ArtworkUrl100, TrackTimeMillis, PrimaryGenreName, ReleaseDate, TrackCount, FieldCount, Unknown = FieldCount
    };
    // Each object or array level adds one to `m_depth`, so deeply nested input fails instead of
    // recursing without bound.
    static constexpr int kMaxDepth = 512;

    // Bytes that stand for themselves inside a string: printable ASCII except '"' and '\\'.
    static constexpr auto kPlain = [] {
        // Only bytes 0x20 to 0x7F can be plain. Control bytes, '"', '\\' and every byte from 0x80
        // on fall through to the checks in `scanString`.
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
        return plain;
    }();

    const char *m_p;
    const char *m_end;
    // Current nesting level. A failed parse leaves it raised, which does not matter because any
    // false return ends the whole scan.
    int m_depth = 0;

    // Checks the end first, so it is safe to call at the end of input.
    bool at(char c) const { return m_p < m_end && *m_p == c; }

    void skipSpace()
    {
        // Only the four whitespace bytes JSON allows are skipped.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool literal(const char *word, qsizetype length)
    {
        // Compares the whole word, so 'tru' or 'nul' at the end of the body fails rather than
        // reading past it.
        if (m_end - m_p < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no surrogates).
    bool multiByte()
    {
        const auto byte = [this](qsizetype i) { return static_cast<unsigned char>(m_p[i]); };
        const unsigned char c = byte(0);
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only start overlong two-byte forms.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // After E0 the second byte must be at least A0, which rules out overlong forms. After
            // ED it must be at most 9F, which keeps out the surrogates U+D800 to U+DFFF; for
            // example, ED A0 80 fails.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // After F0 the second byte must be at least 90, which rules out overlong forms. After
            // F4 it must be at most 8F, which caps code points at U+10FFFF.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // Fails when fewer than `extra + 1` bytes remain. For example, lead E2 with only two bytes
        // left gives 2 <= 2 and fails.
        if (m_end - m_p <= extra || byte(1) < lo || byte(1) > hi)
            return false;
        for (int i = 2; i <= extra; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return false;
        m_p += extra + 1;
        return true;
    }

    // Gives -1 for a non-hex byte; both callers rely on that.
    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // At the opening quote: validates the string and gives the text between the quotes.
    bool scanString(const char *&start, const char *&stop, bool &escaped)
    {
        // The caller guarantees the cursor is on the opening quote.
        ++m_p;
        start = m_p;
        escaped = false;
        while (m_p < m_end) {
            // Plain characters make up nearly all of a body: pass over them first.
            while (m_p < m_end && kPlain[static_cast<unsigned char>(*m_p)])
                ++m_p;
            if (m_p == m_end)
                break;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                // `stop` points at the closing quote, so the text is [start, stop), and the cursor
                // moves past the quote.
                stop = m_p++;
                return true;
            }
            // Raw control characters must be escaped inside JSON strings.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // Marks that `decode` needs its slow path, and that a key must be decoded before
                // it is compared.
                escaped = true;
                if (++m_p == m_end)
                    return false;
                switch (*m_p) {
                case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                    ++m_p;
                    break;
                case 'u':
                    // The 'u' plus four hex digits needs five bytes from the cursor.
                    if (m_end - m_p < 5)
                        return false;
                    for (int i = 1; i <= 4; ++i)
                        if (hexDigit(m_p[i]) < 0)
                            return false;
                    m_p += 5;
                    break;
                default:
                    return false;
                }
            } else if (c >= 0x80) {
                if (!multiByte())
                    return false;
            } else {
                ++m_p;
            }
        }
        // The end of input came before a closing quote.
        return false;
    }

    // Validated UTF-8 as text, every character kept: QString::fromUtf8 would drop a U+FEFF that
    // opens the run, so a title's zero-width no-break space would come and go with the escapes
    // around it.
    static QString utf8Text(const char *start, const char *stop)
    {
        static constexpr char kFeff[] = "\xEF\xBB\xBF";
        const char *rest = start;
        // Counts every leading EF BB BF. For example, two of them followed by "abc" give two
        // U+FEFF characters and then "abc".
        while (stop - rest >= 3 && std::memcmp(rest, kFeff, 3) == 0)
            rest += 3;
        if (rest == start)
            return QString::fromUtf8(start, stop - start);
        return QString((rest - start) / 3, QChar(0xFEFF)) + QString::fromUtf8(rest, stop - rest);
    }

    // The text of a string already validated by scanString.
    static QString decode(const char *start, const char *stop, bool escaped)
    {
        // Without escapes the bytes between the quotes are already the text.
        if (!escaped)
            return utf8Text(start, stop);
        QString out;
        out.reserve(stop - start);
        const char *run = start;
        // Copies each run of bytes between escapes through `utf8Text`, so a U+FEFF that opens a
        // run is kept like any other.
        for (const char *p = start; p < stop;) {
            if (*p != '\\') {
                ++p;
                continue;
            }
            out.append(utf8Text(run, p));
            // `scanString` has already checked that each backslash before `stop` is followed by a
            // valid escape, so `p[1]` and any four hex digits are present.
            const char kind = p[1];
            p += 2;
            switch (kind) {
            case 'b': out.append(u'\b'); break;
            case 'f': out.append(u'\f'); break;
            case 'n': out.append(u'\n'); break;
            case 'r': out.append(u'\r'); break;
            case 't': out.append(u'\t'); break;
            case 'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i)
                    unit = char16_t(unit * 16 + hexDigit(p[i]));
                out.append(QChar(unit));
                p += 4;
                break;
            }
            // This covers '"', '\\' and '/', which stand for themselves.
            default: out.append(QLatin1Char(kind)); break;
            }
            run = p;
        }
        out.append(utf8Text(run, stop));
        return out;
    }

    // A JSON number. `whole` is set when it is a whole number that fits: integer text within 64
    // bits, or a whole value below 2^53 written otherwise (from 2^53 on, a fraction or an
    // exponent may have been rounded to its value: "9007199254740993.0" reads as ...992).
    bool number(std::optional<qint64> &whole)
    {
        const char *start = m_p;
        // The sign may only be '-'. A leading '0' ends the integer part, so "01" stops before the
        // '1' and the caller then fails on it.
        const auto digit = [this] { return m_p < m_end && *m_p >= '0' && *m_p <= '9'; };
        if (at('-'))
            ++m_p;
        if (at('0')) {
            ++m_p;
        } else if (digit()) {
            while (digit())
                ++m_p;
        } else {
            return false;
        }
        bool integral = true;
        if (at('.')) {
            integral = false;
            ++m_p;
            if (!digit())
                return false;
            while (digit())
                ++m_p;
        }
        if (at('e') || at('E')) {
            integral = false;
            ++m_p;
            if (at('+') || at('-'))
                ++m_p;
            if (!digit())
                return false;
            while (digit())
                ++m_p;
        }
        // Cleared first so that a caller's slot holds nothing unless this number qualifies.
        whole.reset();
        if (integral) {
            qint64 n;
            // Integer text outside 64 bits, such as 9223372036854775808, fails here and is read
            // again as a double below.
            const auto r = std::from_chars(start, m_p, n);
            if (r.ec == std::errc() && r.ptr == m_p) {
                whole = n;
                return true;
            }
        }
        double d;
        const auto r = std::from_chars(start, m_p, d);
        // Text that `from_chars` cannot read in full as a finite double fails the whole parse.
        if (r.ec != std::errc() || r.ptr != m_p || !std::isfinite(d))
            return false;
        // For example, "3.0" and "1e3" give 3 and 1000, while "2.5" gives no whole value and
        // neither does 1e16, since it is above 2^53.
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            whole = static_cast<qint64>(d);
        return true;
    }

    // At the opening brace: calls onMember(key, length) positioned at each member's value.
    template <typename OnMember>
    bool members(OnMember onMember)
    {
        // Depth is checked before the brace is consumed; the depth budget is shared with
        // `elements`.
        if (++m_depth > kMaxDepth)
            return false;
        ++m_p;
        skipSpace();
        if (at('}')) {
            ++m_p;
            --m_depth;
            return true;
        }
        QByteArray unescapedKey;
        while (true) {
            skipSpace();
            // After a comma the next token must be a key, so a trailing comma before '}' fails
            // here.
            if (!at('"'))
                return false;
            const char *start, *stop;
            bool escaped;
            if (!scanString(start, stop, escaped))
                return false;
            if (escaped) {
                unescapedKey = decode(start, stop, true).toUtf8();
                start = unescapedKey.constData();
                stop = start + unescapedKey.size();
            }
            skipSpace();
            if (!at(':'))
                return false;
            ++m_p;
            skipSpace();
            // `onMember` must consume exactly one value and leave the cursor after it.
            if (!onMember(start, stop - start))
                return false;
            skipSpace();
            if (at(',')) {
                ++m_p;
                continue;
            }
            if (!at('}'))
                return false;
            ++m_p;
            --m_depth;
            return true;
        }
    }

    // Arrays get the same treatment as objects. A trailing comma in "[1,]" fails because ']'
    // cannot start a value.
    template <typename OnElement>
    bool elements(OnElement onElement)
    {
        if (++m_depth > kMaxDepth)
            return false;
        ++m_p;
        skipSpace();
        if (at(']')) {
            ++m_p;
            --m_depth;
            return true;
        }
        while (true) {
            skipSpace();
            if (!onElement())
                return false;
            skipSpace();
            if (at(',')) {
                ++m_p;
                continue;
            }
            if (!at(']'))
                return false;
            ++m_p;
            --m_depth;
            return true;
        }
    }

    // Any value, validated and skipped.
    bool value()
    {
        // This is reached at the end of input when a value was expected, as after a colon.
        if (m_p >= m_end)
            return false;
        switch (*m_p) {
        case '"': {
            const char *start, *stop;
            bool escaped;
            return scanString(start, stop, escaped);
        }
        case '{':
            // Keys of nested objects are not looked at, only validated.
            return members([this](const char *, qsizetype) { return value(); });
        case '[':
            return elements([this] { return value(); });
        case 't':
            return literal("true", 4);
        case 'f':
            return literal("false", 5);
        case 'n':
            return literal("null", 4);
        // Any byte that cannot start another value is handed to `number`, which fails on it.
        default: {
            std::optional<qint64> ignored;
            return number(ignored);
        }
        }
    }

    static Field fieldOf(const char *key, qsizetype length)
    {
        // Exact, case-sensitive match over the 13 known keys, searched in order.
        static constexpr std::pair<std::string_view, Field> names[] = {
            {"wrapperType", WrapperType},         {"kind", Kind},
            {"trackId", TrackId},                 {"collectionId", CollectionId},
            {"artistId", ArtistId},               {"trackName", TrackName},
            {"collectionName", CollectionName},   {"artistName", ArtistName},
            {"artworkUrl100", ArtworkUrl100},     {"trackTimeMillis", TrackTimeMillis},
            {"primaryGenreName", PrimaryGenreName}, {"releaseDate", ReleaseDate},
            {"trackCount", TrackCount},
        };
        const std::string_view text(key, size_t(length));
        for (const auto &[name, field] : names)
            if (name == text)
                return field;
        return Unknown;
    }

    // Eight fields map to text slots and the other five to `integerSlot`, so every known field has
    // exactly one slot.
    static std::optional<QString> *textSlot(Item &item, Field field)
    {
        switch (field) {
        case WrapperType: return &item.wrapperType;
        case Kind: return &item.kind;
        case TrackName: return &item.trackName;
        case CollectionName: return &item.collectionName;
        case ArtistName: return &item.artistName;
        case ArtworkUrl100: return &item.artworkUrl100;
        case PrimaryGenreName: return &item.primaryGenreName;
        case ReleaseDate: return &item.releaseDate;
        default: return nullptr;
        }
    }

    static std::optional<qint64> *integerSlot(Item &item, Field field)
    {
        switch (field) {
        case TrackId: return &item.trackId;
        case CollectionId: return &item.collectionId;
        case ArtistId: return &item.artistId;
        case TrackTimeMillis: return &item.trackTimeMillis;
        case TrackCount: return &item.trackCount;
        default: return nullptr;
        }
    }

    // The elements of `results`. A wrong type is noted and scanning goes on, so that malformed
    // text is still told apart.
    bool items(QList<Item> &out, bool &wrongType)
    {
        // A non-object element sets `wrongType` but is still validated, so a later syntax error is
        // still reported as malformed text.
        return elements([&] {
            if (!at('{')) {
                wrongType = true;
                return value();
            }
            Item item;
            // Flags are set per field and overwritten by each occurrence, so a repeated key counts
            // by its last value.
            bool wrong[FieldCount] = {};
            const bool ok = members([&](const char *key, qsizetype length) {
                const Field field = fieldOf(key, length);
                if (field == Unknown)
                    return value();
                wrong[field] = false;
                if (auto *text = textSlot(item, field)) {
                    // Cleared first, so a later null or wrong-typed occurrence drops an earlier
                    // value.
                    text->reset();
                    if (at('"')) {
                        const char *start, *stop;
                        bool escaped;
                        if (!scanString(start, stop, escaped))
                            return false;
                        *text = decode(start, stop, escaped);
                        return true;
                    }
                    // Null leaves the field empty without counting as wrong; any other non-string
                    // type marks it wrong.
                    wrong[field] = !at('n');
                    return value();
                }
                // This cannot be null here, because a known field without a text slot always has
                // an integer slot.
                auto *integer = integerSlot(item, field);
                integer->reset();
                // A value starting with '-' or a digit is read as a number. For example, 180000.0
                // fills the slot with 180000, while 1.5 or 2^60 written with a fraction leaves it
                // empty and marked wrong.
                if (at('-') || (m_p < m_end && *m_p >= '0' && *m_p <= '9')) {
                    if (!number(*integer))
                        return false;
                    wrong[field] = !integer->has_value();
                    return true;
                }
                wrong[field] = !at('n');
                return value();
            });
            if (!ok)
                return false;
            // A single wrong field marks the whole answer; the item is still appended, but `run`
            // then discards every result.
            for (bool w : wrong)
                wrongType = wrongType || w;
            out.append(std::move(item));
            return true;
        });
    }
};

// Clamps to zero, so -5 becomes 0. The result is 64-bit, so doubling INT_MAX does not overflow.
qint64 nonNegative(int limit) { return std::max(limit, 0); }

template <typename T>
QList<T> firstN(QList<T> list, qint64 n)
{
    // Lists of `n` items or fewer come back as they are.
    if (list.size() > n)
        list.resize(n);
    return list;
}

// Keeps the first record of each key, in order.
template <typename T, typename KeyOf>
QList<T> uniqueBy(const QList<T> &records, KeyOf keyOf)
{
    // The first record of each key wins, and later duplicates are dropped without changing the
    // order.
    QList<T> out;
    QSet<QString> seen;
    out.reserve(records.size());
    for (const T &record : records) {
        const QString key = keyOf(record);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(record);
    }
    return out;
}

// One GET to the catalogue. Nothing when there was no answer or its body does not decode.
void fetchItems(const QString &path, const QList<http::QueryItem> &query, const QObject *owner,
                Done<std::optional<QList<Item>>> done)
{
    // The base comes from `Endpoints::current().itunes` when the request is made. Any answered
    // response is decoded, whatever its status code.
    const QUrl url = http::makeUrl(Endpoints::current().itunes, path, query);
    http::Client::get(url, owner, [done = std::move(done)](const http::Response &response) {
        if (!response.answered()) {
            done(std::nullopt);
            return;
        }
        // A body that does not decode reaches `done` as nothing, the same as having no answer.
        done(decodeSearchResponse(response.body));
    });
}

// The same, for callers to whom any failure is an empty list.
void fetch(const QString &path, const QList<http::QueryItem> &query, const QObject *owner, Done<QList<Item>> done)
{
    // Failure and an empty answer both reach `done` as an empty list.
    fetchItems(path, query, owner,
               [done = std::move(done)](std::optional<QList<Item>> items) { done(items.value_or(QList<Item>())); });
}

// A request whose failure is reported next to the (then empty) mapped result.
template <typename T, typename Map>
void fetchMapped(const QString &path, const QList<http::QueryItem> &query, const QObject *owner, Map map,
                 Done<Fetched<T>> done)
{
    // On failure `map` is not called: the value is a default `T` with `failed` set.
    fetchItems(path, query, owner, [map = std::move(map), done = std::move(done)](std::optional<QList<Item>> items) {
        if (!items) {
            done(Fetched<T>{T(), true});
            return;
        }
        done(Fetched<T>{map(*items), false});
    });
}

template <typename T, typename Map>
void fetchSearch(const QList<http::QueryItem> &query, const QObject *owner, Map map, Done<Fetched<T>> done)
{
    fetchMapped<T>(QStringLiteral("/search"), query, owner, std::move(map), std::move(done));
}

QString limitText(qint64 limit) { return QString::number(limit); }

} // namespace

std::optional<QList<Item>> decodeSearchResponse(const QByteArray &body)
{
    // Each call scans its own body once.
    return SearchAnswerScanner(body).run();
}

std::optional<QUrl> artworkURL(const std::optional<QString> &artworkUrl100)
{
    if (!artworkUrl100)
        return std::nullopt;
    QString text = *artworkUrl100;
    // Every occurrence is replaced; for example, .../100x100bb.jpg becomes .../600x600bb.jpg.
    text.replace(QLatin1StringView("100x100bb"), QLatin1StringView("600x600bb"));
    QUrl url(text, QUrl::StrictMode);
    // Empty text, or text that does not parse as a valid absolute URL under strict mode, gives
    // none.
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

QString yearOf(const std::optional<QString> &releaseDate)
{
    // For example, "2019-05-03T07:00:00Z" gives "2019".
    return releaseDate ? releaseDate->left(4) : QString();
}

std::optional<Song> songFromItem(const Item &item)
{
    if (!item.trackId || !item.trackName || !item.artistName)
        return std::nullopt;
    Song song;
    // The song id is the decimal text of `trackId`.
    song.id = QString::number(*item.trackId);
    song.title = *item.trackName;
    song.artist = *item.artistName;
    song.album = item.collectionName.value_or(QStringLiteral("Unknown Album"));
    song.artworkURL = artworkURL(item.artworkUrl100);
    // Integer division truncates, so 215999 ms becomes 215 s; a missing duration gives 0.
    song.duration = item.trackTimeMillis.value_or(0) / 1000;
    song.genre = item.primaryGenreName.value_or(QStringLiteral("Unknown"));
    song.artistId = item.artistId;
    song.collectionId = item.collectionId;
    return song;
}

std::optional<AlbumItem> albumFromItem(const Item &item)
{
    if (!item.collectionId || !item.collectionName || !item.artistName)
        return std::nullopt;
    AlbumItem album;
    album.id = *item.collectionId;
    album.title = *item.collectionName;
    album.artist = *item.artistName;
    album.artworkURL = artworkURL(item.artworkUrl100);
    album.year = yearOf(item.releaseDate);
    // A missing track count becomes 0.
    album.trackCount = item.trackCount.value_or(0);
    album.artistId = item.artistId;
    return album;
}

std::optional<ArtistItem> artistFromItem(const Item &item)
{
    if (!item.artistId || !item.artistName)
        return std::nullopt;
    ArtistItem artist;
    artist.id = *item.artistId;
    artist.name = *item.artistName;
    artist.genre = item.primaryGenreName.value_or(QString());
    return artist;
}

QList<Song> songsFrom(const QList<Item> &items)
{
    QList<Song> songs;
    // Items that lack a song's identifying keys are skipped.
    songs.reserve(items.size());
    for (const Item &item : items)
        if (auto song = songFromItem(item))
            songs.append(std::move(*song));
    return songs;
}

QString normalizedTitle(const QString &title)
{
    static const QLatin1StringView markers[] = {
        QLatin1StringView("(deluxe)"),     QLatin1StringView("(deluxe edition)"), QLatin1StringView("(remastered)"),
        QLatin1StringView("(remaster)"),   QLatin1StringView("(remix)"),          QLatin1StringView("- ep"),
        QLatin1StringView("- single"),     QLatin1StringView("[deluxe]"),         QLatin1StringView("[deluxe edition]"),
        QLatin1StringView("[remastered]"),
    };
    // Markers are matched on the lower-cased text and removed wherever they appear.
    QString key = title.toLower().trimmed();
    for (QLatin1StringView marker : markers)
        key.remove(marker);
    // The cuts apply in turn, so the text ends before the first of the three. For example, "Song -
    // Live [2009]" becomes "song - live" and then "song", while "Abbey Road (Remastered)" loses
    // its marker and trims to "abbey road".
    for (QLatin1StringView cut : {QLatin1StringView(" ("), QLatin1StringView(" ["), QLatin1StringView(" - ")}) {
        const qsizetype at = key.indexOf(cut);
        if (at >= 0)
            key.truncate(at);
    }
    return key.trimmed();
}

namespace {

QList<http::QueryItem> searchQuery(const QString &term, const char *entity, qint64 limit)
{
    // Searches are restricted to music; `entity` picks the kind of result.
    return {{"term", term}, {"media", "music"}, {"entity", entity}, {"limit", limitText(limit)}};
}

// No deduplication is done here: the album search returns every mappable item.
QList<AlbumItem> albumsFrom(const QList<Item> &items)
{
    QList<AlbumItem> albums;
    for (const Item &item : items)
        if (auto album = albumFromItem(item))
            albums.append(std::move(*album));
    return albums;
}

// Asked for twice `n`; the first artist of each name (case and outer blanks ignored), at most n.
QList<ArtistItem> artistsFrom(const QList<Item> &items, qint64 n)
{
    QList<ArtistItem> artists;
    for (const Item &item : items)
        if (auto artist = artistFromItem(item))
            artists.append(std::move(*artist));
    // Deduplication happens before trimming, so duplicates do not use up the `n` places.
    artists = uniqueBy(artists, [](const ArtistItem &a) { return a.name.toLower().trimmed(); });
    return firstN(std::move(artists), n);
}

// Drops the failure flag for callers that take any failure as an empty list.
template <typename T>
Done<Fetched<T>> silently(Done<T> done)
{
    // The value is passed on even when the catalogue failed; in that case it is empty.
    return [done = std::move(done)](Fetched<T> result) { done(std::move(result.value)); };
}

} // namespace

void searchSongsFetched(const QString &term, int limit, const QObject *owner, Done<Fetched<QList<Song>>> done)
{
    // With no completion no request is sent.
    if (!done)
        return;
    fetchSearch<QList<Song>>(searchQuery(term, "song", nonNegative(limit)), owner, &songsFrom, std::move(done));
}

void searchAlbumsFetched(const QString &term, int limit, const QObject *owner,
                         Done<Fetched<QList<AlbumItem>>> done)
{
    if (!done)
        return;
    fetchSearch<QList<AlbumItem>>(searchQuery(term, "album", nonNegative(limit)), owner, &albumsFrom, std::move(done));
}

void searchArtistsFetched(const QString &term, int limit, const QObject *owner,
                          Done<Fetched<QList<ArtistItem>>> done)
{
    if (!done)
        return;
    const qint64 n = nonNegative(limit);
    // For example, a limit of 10 asks for 20 results and keeps at most 10 distinct names.
    fetchSearch<QList<ArtistItem>>(searchQuery(term, "musicArtist", 2 * n), owner,
                                   [n](const QList<Item> &items) { return artistsFrom(items, n); }, std::move(done));
}

void searchSongs(const QString &term, int limit, const QObject *owner, Done<QList<Song>> done)
{
    // `done` is checked before it is wrapped, because the wrapper is never empty and would pass
    // the check inside.
    if (done)
        searchSongsFetched(term, limit, owner, silently(std::move(done)));
}

void searchAlbums(const QString &term, int limit, const QObject *owner, Done<QList<AlbumItem>> done)
{
    if (done)
        searchAlbumsFetched(term, limit, owner, silently(std::move(done)));
}

void searchArtists(const QString &term, int limit, const QObject *owner, Done<QList<ArtistItem>> done)
{
    if (done)
        searchArtistsFetched(term, limit, owner, silently(std::move(done)));
}

void lookupSong(const QString &trackId, const QObject *owner, Done<std::optional<Song>> done)
{
    if (!done)
        return;
    // This goes through `fetch`, so a failed lookup and an empty answer both give no song. The
    // first item that maps to a song wins.
    fetch(QStringLiteral("/lookup"), {{"id", trackId}}, owner, [done = std::move(done)](const QList<Item> &items) {
        for (const Item &item : items) {
            if (auto song = songFromItem(item)) {
                done(song);
                return;
            }
        }
        done(std::nullopt);
    });
}

namespace {
QList<Song> trackSongs(const QList<Item> &items)
{
    QList<Song> songs;
    // Items whose wrapper type is missing or anything other than "track" are skipped.
    for (const Item &item : items)
        if (item.wrapperType == QLatin1StringView("track"))
            if (auto song = songFromItem(item))
                songs.append(std::move(*song));
    return songs;
}
} // namespace

void albumTracksFetched(qint64 collectionId, const QObject *owner, Done<Fetched<QList<Song>>> done)
{
    if (!done)
        return;
    // The collection id is sent as `id`, with songs as the entity.
    fetchMapped<QList<Song>>(QStringLiteral("/lookup"), {{"id", QString::number(collectionId)}, {"entity", "song"}},
                             owner, &trackSongs, std::move(done));
}

void albumTracks(qint64 collectionId, const QObject *owner, Done<QList<Song>> done)
{
    if (done)
        albumTracksFetched(collectionId, owner, silently(std::move(done)));
}

void artistTopSongsFetched(qint64 artistId, int limit, const QObject *owner, Done<Fetched<QList<Song>>> done)
{
    if (!done)
        return;
    const qint64 n = nonNegative(limit);
    // Twice the limit is asked for, because deduplicating by normalised title can remove entries.
    fetchMapped<QList<Song>>(
        QStringLiteral("/lookup"), {{"id", QString::number(artistId)}, {"entity", "song"}, {"limit", limitText(2 * n)}},
        owner,
        [n](const QList<Item> &items) {
            // Tracks are deduplicated by normalised title and only then cut to `n`.
            const QList<Song> songs = uniqueBy(trackSongs(items), [](const Song &s) { return normalizedTitle(s.title); });
            return firstN(songs, n);
        },
        std::move(done));
}

void artistTopSongs(qint64 artistId, int limit, const QObject *owner, Done<QList<Song>> done)
{
    if (done)
        artistTopSongsFetched(artistId, limit, owner, silently(std::move(done)));
}

void artistAlbumsFetched(qint64 artistId, const std::optional<QString> &artistName, int limit, const QObject *owner,
                         Done<Fetched<QList<AlbumItem>>> done)
{
    if (!done)
        return;
    // `n` is applied only after `selectAlbums` has filtered and deduplicated.
    const qint64 n = nonNegative(limit);
    // The caller's limit only trims: the catalogue is always asked for its full list, so that
    // narrowing to studio albums has every edition to choose from.
    fetchItems(QStringLiteral("/lookup"), {{"id", QString::number(artistId)}, {"entity", "album"}, {"limit", "150"}},
               owner, [owner, artistName, n, done = std::move(done)](std::optional<QList<Item>> items) {
                   // `value_or` turns a failed answer into an empty list, so the code below still
                   // runs and reports `failed`.
                   const bool failed = !items;
                   QList<AlbumItem> albums;
                   // Only items with wrapper type "collection" are candidate albums.
                   for (const Item &item : items.value_or(QList<Item>()))
                       if (item.wrapperType == QLatin1StringView("collection"))
                           if (auto album = albumFromItem(item))
                               albums.append(std::move(*album));
                   // Without a name no metadata request is made; `selectAlbums` gets no set and
                   // keeps every album, one per normalised title.
                   if (!artistName) {
                       done(Fetched<QList<AlbumItem>>{firstN(selectAlbums(albums, std::nullopt), n), failed});
                       return;
                   }
                   // The albums are captured by copy for the second request. Its failure shows
                   // only as no set, so `failed` still reflects just the catalogue.
                   studioAlbumTitles(*artistName, owner, [albums, n, failed, done](const std::optional<TitleSet> &titles) {
                       done(Fetched<QList<AlbumItem>>{firstN(selectAlbums(albums, titles), n), failed});
                   });
               });
}

void artistAlbums(qint64 artistId, const std::optional<QString> &artistName, int limit, const QObject *owner,
                  Done<QList<AlbumItem>> done)
{
    // Plain form: any failure comes out as an empty or unfiltered list.
    if (done)
        artistAlbumsFetched(artistId, artistName, limit, owner, silently(std::move(done)));
}

} // namespace sorvane::ITunesAPI
