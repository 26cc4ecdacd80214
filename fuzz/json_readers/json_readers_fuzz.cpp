// Every reader of decoded JSON the app applies to answers and stored records.
#include "FuzzApp.h"

#include "model/Records.h"
#include "platform/json/Json.h"
#include "services/BackendRows.h"
#include "services/ITunesAPI.h"
#include "services/LyricsService.h"

using namespace sorvane;

SORVANE_FUZZ_INIT

namespace {

// Hands one value to every record reader and drops their results, so only a crash or the lyrics
// check below can stop the run.
void readRecords(const QJsonValue &value)
{
    Song::fromJson(value);
    AlbumItem::fromJson(value);
    ArtistItem::fromJson(value);
    Playlist::fromJson(value);
    json::wholeNumber(value);
    if (const auto track = LyricsService::LRCLibTrack::fromJson(value)) {
        const auto chosen = LyricsService::choose(*track);
        // Whatever choose returns must carry something to show: synced lines that are not empty,
        // or plain text.
        fuzz::require(!chosen || (chosen->synced && !chosen->synced->isEmpty()) || chosen->plain,
                      "lyrics chosen with nothing in them");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    // The chart decoder sees the raw bytes, even those json::parse refuses.
    ITunesAPI::decodeChartResponse(body);
    const auto doc = json::parse(body);
    if (!doc)
        return 0;
    const QJsonValue root = doc->isArray() ? QJsonValue(doc->array()) : QJsonValue(doc->object());
    readRecords(root);
    fromJsonArray<Song>(root);
    fromJsonArray<Playlist>(root);
    int dropped = 0;
    readEach<AlbumItem>(root, &dropped);
    readEach<ArtistItem>(root, &dropped);
    // Qt gives an empty array for an object document, so this loop only runs for arrays;
    // doc->object() is likewise empty for an array.
    for (const QJsonValue &element : doc->array())
        readRecords(element);
    const QJsonObject object = doc->object();
    json::Reader reader{object};
    // Every typed read is tried on every key whatever its value holds, so mismatched types reach
    // each reader.
    for (const QString &key : object.keys()) {
        reader.string(key);
        reader.integer(key);
        reader.number(key);
        reader.boolean(key);
        reader.array(key);
        reader.object(key);
        readRecords(object.value(key));
        (void)backend::decodeArrayColumn<Song>(object, key);
        (void)backend::decodeArrayColumn<Playlist>(object, key);
        backend::parseDecimalInteger(object.value(key).toString());
    }
    return 0;
}
