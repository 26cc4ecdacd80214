/*
 * Decodes a catalogue answer a second way, with Qt's document reader and json::Reader, as a
 * reference to test the app's reader against. referenceDecode gives no list when the answer is not
 * an object with a "results" array, when any element is not an object, or when the reader reports
 * a failure on any field. sameItems then compares two such outcomes field by field.
 */
#pragma once

// Qt's document reader applied to a catalogue answer with the same typing rules as the app's
// one-pass reader: the reference the tests and the fuzzer compare that reader against.
#include "platform/json/Json.h"
#include "services/ITunesAPI.h"

#include <QJsonDocument>

#include <tuple>

namespace sorvane::test {

inline std::optional<QList<ITunesAPI::Item>> referenceDecode(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue results = doc.object().value("results");
    if (!doc.isObject() || !results.isArray())
        return std::nullopt;
    QList<ITunesAPI::Item> items;
    // Any one bad element rejects the whole answer rather than being skipped.
    for (const QJsonValue &v : results.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        json::Reader r{o};
        ITunesAPI::Item i;
        i.wrapperType = r.string("wrapperType");
        i.kind = r.string("kind");
        i.trackId = r.integer("trackId");
        i.collectionId = r.integer("collectionId");
        i.artistId = r.integer("artistId");
        i.trackName = r.string("trackName");
        i.collectionName = r.string("collectionName");
        i.artistName = r.string("artistName");
        i.artworkUrl100 = r.string("artworkUrl100");
        i.trackTimeMillis = r.integer("trackTimeMillis");
        i.primaryGenreName = r.string("primaryGenreName");
        i.releaseDate = r.string("releaseDate");
        i.trackCount = r.integer("trackCount");
        // ok is checked once, after all thirteen fields are read, so a wrong type in any one field
        // rejects the item and with it the whole answer.
        if (!r.ok)
            return std::nullopt;
        items.append(i);
    }
    return items;
}

// Two missing results count as equal, and a missing result never equals a list, even an empty one.
inline bool sameItems(const std::optional<QList<ITunesAPI::Item>> &a, const std::optional<QList<ITunesAPI::Item>> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (qsizetype n = 0; n < a->size(); ++n) {
        const auto &x = (*a)[n];
        const auto &y = (*b)[n];
        // Exactly the thirteen fields referenceDecode fills are compared, in one tuple each, so
        // other item members do not affect the outcome.
        if (std::tie(x.wrapperType, x.kind, x.trackId, x.collectionId, x.artistId, x.trackName, x.collectionName,
                     x.artistName, x.artworkUrl100, x.trackTimeMillis, x.primaryGenreName, x.releaseDate, x.trackCount)
            != std::tie(y.wrapperType, y.kind, y.trackId, y.collectionId, y.artistId, y.trackName, y.collectionName,
                        y.artistName, y.artworkUrl100, y.trackTimeMillis, y.primaryGenreName, y.releaseDate, y.trackCount))
            return false;
    }
    return true;
}

} // namespace sorvane::test
