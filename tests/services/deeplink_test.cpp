/*
 * Tests deepLinkTrackId on tables of link strings. Accepted song links return the id exactly as
 * written, and every other link gives nullopt.
 */
#include "services/DeepLink.h"

#include <gtest/gtest.h>

using sorvane::deepLinkTrackId;

// The scheme is lowercase and the path starts with song. Empty segments are skipped, later
// segments, query and fragment are ignored, and a sign is kept.
TEST(DeepLink, AcceptedLinksGiveTheIdAsWritten)
{
    const std::pair<const char *, const char *> cases[] = {
        {"sorvane://song/123", "123"},
        {"sorvane://song/123/extra", "123"},
        {"sorvane:song/7", "7"},
        {"sorvane://song/+123", "+123"},
        {"sorvane://song/-5", "-5"},
        {"sorvane://song//42?x=1#f", "42"},
        {"sorvane://song/9223372036854775807", "9223372036854775807"},
    };
    for (const auto &[url, id] : cases)
        EXPECT_EQ(deepLinkTrackId(QString::fromUtf8(url)), std::optional<QString>(id)) << url;
}

// Rejects uppercase schemes, other paths, ids that are empty, sign-only, fractional or non-digit,
// and ids beyond the signed 64-bit range.
TEST(DeepLink, OtherLinksAreIgnored)
{
    const char *cases[] = {
        "sorvane://song/12a", "sorvane://song/", "sorvane://song", "sorvane://song/99999999999999999999",
        "sorvane://album/123", "sorvane://oauth2callback/song/1", "sorvane://oauth2callback?code=1",
        "SORVANE://song/1", "Sorvane://song/1", "https://song/1", "song/1", "", "sorvane://song/+",
        "sorvane://song/-", "sorvane://song/1.5", "sorvane://song/ 1",
    };
    for (const char *url : cases)
        EXPECT_FALSE(deepLinkTrackId(QString::fromUtf8(url))) << url;
}
