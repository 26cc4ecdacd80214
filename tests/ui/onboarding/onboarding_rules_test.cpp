// The rules of the sign-in and onboarding screens: form checks, username suggestion, flow
// layout, genre selection, page progression, the end of onboarding and the drawn marks.
#include "FlowLayout.h"
#include "Marks.h"
#include "OnboardingModel.h"
#include "OnboardingRules.h"

#include "TestSupport.h"

#include "platform/settings/SettingsStore.h"
#include "state/AppState.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace sorvane;
using namespace sorvane::onboarding;

namespace {

// The check is deliberately loose. The button enables once the password is non-empty and the email
// contains an "@" and a "." anywhere, so "@." passes. Surrounding spaces count as content because
// nothing is trimmed before the check.
TEST(FormChecks, LogInNeedsAnAtSignAFullStopAndAPassword)
{
    // Each row pairs raw UTF-8 input with whether the log-in button should be enabled.
    struct Case { const char *email; const char *password; bool enabled; };
    const Case cases[] = {
        {"", "", false},
        {"someone.example.com", "secret", false}, // no at sign
        {"someone@example", "secret", false},     // no full stop
        {"someone@example.com", "", false},
        {"someone@example.com", "x", true},       // any password will do
        {"@.", "x", true},                        // the screen's test is that loose on purpose
        {" a@b.c ", " ", true},                   // nothing is trimmed here
    };
    // The rows have no names, so the streamed email and password identify a failing row.
    for (const Case &c : cases)
        EXPECT_EQ(loginCanSubmit(QString::fromUtf8(c.email), QString::fromUtf8(c.password)), c.enabled)
            << c.email << " / " << c.password;
}

// The table pins down all six conditions: terms accepted, a name that is not blank after
// trimSpaces, an email holding both "@" and ".", a password of at least eight characters, and a
// confirmation equal to it. Length is counted in whole characters, not UTF-16 units. "123456" plus
// a toned thumbs-up is 6 + 1 = 7 characters (10 units), so it stays disabled. "1234567" plus the
// same emoji is 8 characters and enables the button.
TEST(FormChecks, SignUpEnablesOnlyWithEverySixConditions)
{
    // `why` is streamed on failure, because many rows share the same field values.
    struct Case { const char *name, *email, *password, *confirm; bool agreed; bool enabled; const char *why; };
    const Case cases[] = {
        {"Ada", "ada@x.io", "12345678", "12345678", true, true, "all valid"},
        {"Ada", "ada@x.io", "12345678", "12345678", false, false, "terms not accepted"},
        {"   ", "ada@x.io", "12345678", "12345678", true, false, "blank name"},
        {"\t\u00a0\u3000", "ada@x.io", "12345678", "12345678", true, false, "other space characters"},
        {"\n", "ada@x.io", "12345678", "12345678", true, true, "a line break is not trimmed"},
        {" Ada ", "ada@x.io", "12345678", "12345678", true, true, "spaces around a name"},
        {"Ada", "ada.x.io", "12345678", "12345678", true, false, "no at sign"},
        {"Ada", "ada@xio", "12345678", "12345678", true, false, "no full stop"},
        {"Ada", "ada@x.io", "1234567", "1234567", true, false, "seven characters"},
        {"Ada", "ada@x.io", "123456\U0001F44D\U0001F3FD", "123456\U0001F44D\U0001F3FD", true, false,
         "an emoji with a skin tone is one character: seven"},
        {"Ada", "ada@x.io", "1234567\U0001F44D\U0001F3FD", "1234567\U0001F44D\U0001F3FD", true, true,
         "eight characters with an emoji"},
        {"Ada", "ada@x.io", "12345678", "12345679", true, false, "confirmation differs"},
        {"Ada", "ada@x.io", "12345678", "", true, false, "no confirmation"},
    };
    // fromUtf8 is needed because the literals hold multi-byte characters such as U+00A0, U+3000
    // and astral-plane emoji.
    for (const Case &c : cases)
        EXPECT_EQ(signUpCanSubmit(QString::fromUtf8(c.name), QString::fromUtf8(c.email), QString::fromUtf8(c.password),
                                  QString::fromUtf8(c.confirm), c.agreed),
                  c.enabled)
            << c.why;
}

// A mismatch is reported only while the confirmation is non-empty and differs from the password.
// The comparison is case-sensitive. An empty password with a non-empty confirmation still counts
// as a mismatch.
TEST(FormChecks, MismatchOnlyForANonEmptyDifferentConfirmation)
{
    EXPECT_FALSE(passwordsMismatch("secret", ""));
    EXPECT_FALSE(passwordsMismatch("secret", "secret"));
    EXPECT_TRUE(passwordsMismatch("secret", "secre"));
    EXPECT_TRUE(passwordsMismatch("secret", "Secret"));
    EXPECT_TRUE(passwordsMismatch("", "x"));
}

// trimSpaces strips tabs, ordinary spaces, no-break spaces, em spaces and ideographic spaces at
// both ends. It keeps inner spaces and newlines, which is why "\n" passed as a name in the sign-up
// table. profileCanContinue applies the same trimming, so an all-space name cannot continue.
TEST(FormChecks, TrimmingKeepsLineBreaksAndInnerSpaces)
{
    EXPECT_EQ(trimSpaces(" \t a@b.c \u00a0"), "a@b.c");
    EXPECT_EQ(trimSpaces("\u2003a b\u3000"), "a b");
    EXPECT_EQ(trimSpaces("\na@b.c\n"), "\na@b.c\n");
    EXPECT_EQ(trimSpaces("   "), "");
    EXPECT_TRUE(profileCanContinue("a b"));
    EXPECT_FALSE(profileCanContinue(" \t "));
}

// suggestUsername takes off accents, including separately combined ones. It maps letters such as
// ß, Ł and Ø to ASCII, turns digits of any script into ASCII digits, and drops everything else. It
// then lowercases and cuts the result to 24 characters. When the result would still fail the
// username check, as "al" does at two characters or Cyrillic does at zero, it returns an empty
// string instead.
TEST(ProfileSuggestion, SuggestsOnlyUsernamesTheCheckAccepts)
{
    struct Case { const char *name; const char *suggestion; };
    const Case cases[] = {
        {"Blue Sky-7", "bluesky7"},
        {"Listener", "listener"},
        {"Night Owl", "nightowl"},
        {"Zoë Kráľová", "zoekralova"},                     // accents come off
        {"Cafe\u0301 Noir", "cafenoir"},                   // combining ones too
        {"Jörg Straße", "jorgstrasse"},
        {"Łukasz Ørsted", "lukaszorsted"},
        {"Zoë \U0001F3B8 Ray!", "zoeray"},                  // emoji and punctuation go
        {"Tab\tName", "tabname"},                         // other white space goes too
        {"DJ \u0661\u0662\u0663", "dj123"},                // digits of other scripts are digits
        {"Ива Петрова", ""},                               // nothing the check takes
        {"Al", ""},                                        // too short to pass: no suggestion
        {"", ""},
        {"!!!", ""},
        {"Abcdefghijklmnopqrstuvwxyz Long", "abcdefghijklmnopqrstuvwx"}, // cut to 24
    };
    for (const Case &c : cases) {
        // Each suggestion is compared as a QString, so a row whose fold goes wrong prints the
        // input name.
        const QString suggestion = suggestUsername(QString::fromUtf8(c.name));
        EXPECT_EQ(suggestion, QString::fromUtf8(c.suggestion)) << c.name;
        // Whatever is suggested, the account's own check accepts.
        EXPECT_TRUE(suggestion.isEmpty() || AppState::isValidUsername(suggestion)) << c.name;
    }
}

// profileInitial takes the first whole character, emoji modifiers included, and upper-cases it
// with full case mapping, so "ß" becomes the two letters "SS". A leading space is returned as it
// is, not skipped. An empty name gives a bullet (U+2022).
TEST(ProfileSuggestion, InitialIsTheFirstCharacterUpperCased)
{
    struct Case { const char *name; const char *initial; };
    const Case cases[] = {
        {"Night Owl", "N"},
        {"", "\u2022"},
        {"émile", "É"},
        {"ßeta", "SS"},                                  // upper-cased as the platform does
        {"\U0001F44D\U0001F3FD Thumbs", "\U0001F44D\U0001F3FD"}, // one whole character
        {" lead", " "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profileInitial(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
}

// The messages embed the address exactly as passed, with its case kept. An empty address makes
// verifyExplanation fall back to "your email". genreButtonTitle reads "Skip this step" at zero
// picks and "Continue" at one.
TEST(Texts, MessagesCarryTheAddressAsGiven)
{
    EXPECT_EQ(resetConfirmation("Ada@X.io"), "Reset link sent to Ada@X.io. Check your inbox.");
    EXPECT_EQ(verifyExplanation("ada@x.io"),
              "We sent a confirmation link to ada@x.io. Tap it, then come back to continue.");
    EXPECT_EQ(verifyExplanation(""), "We sent a confirmation link to your email. Tap it, then come back to continue.");
    EXPECT_EQ(genreButtonTitle(0), "Skip this step");
    EXPECT_EQ(genreButtonTitle(1), "Continue");
}

// ---- Flow layout ----------------------------------------------------------------------------

QList<QSizeF> widths(std::initializer_list<qreal> ws, qreal h = 30)
{
    // Builds sizes that share one height (30 by default), so the layout cases vary only in width.
    QList<QSizeF> out;
    for (qreal w : ws)
        out.append({w, h});
    return out;
}

// With spacing 10, an item joins the current row while the row's x plus the item's width fits the
// width. Three 100-wide items need 100+10+100+10+100 = 320. At 320 they share one row; at 319 the
// third wraps to y = 30 + 10 = 40. An item wider than the edge still starts its own row. Without a
// width, everything stays on one row. No items gives one empty row at the origin.
TEST(FlowLayoutMath, RowsBreakWhenTheNextItemWouldPassTheEdge)
{
    // Rows compare as an origin plus a height, written {{x, y}, h} in the table.
    struct Case {
        const char *why;
        std::optional<qreal> width;
        QList<QSizeF> sizes;
        QList<flow::Row> rows;
    };
    const Case cases[] = {
        {"no items: one empty row", 320, {}, {{{0, 0}, 0}}},
        {"no items, no width", std::nullopt, {}, {{{0, 0}, 0}}},
        {"an exact fit stays in the row", 320, widths({100, 100, 100}), {{{0, 0}, 30}}},
        {"one point short breaks", 319, widths({100, 100, 100}), {{{0, 0}, 30}, {{0, 40}, 30}}},
        {"a wide item sits alone", 150, widths({40, 200, 40}), {{{0, 0}, 30}, {{0, 40}, 30}, {{0, 80}, 30}}},
        {"a wide first item keeps its row", 150, widths({200, 40}), {{{0, 0}, 30}, {{0, 40}, 30}}},
        {"rows take their tallest item", 200, {{50, 20}, {50, 44}, {150, 10}}, {{{0, 0}, 44}, {{0, 54}, 10}}},
        {"no width: one row", std::nullopt, {{500, 20}, {900, 35}, {10, 5}}, {{{0, 0}, 35}}},
    };
    // Spacing 10 is used both between items in a row and between rows.
    for (const Case &c : cases)
        EXPECT_EQ(flow::rows(c.width, c.sizes, 10), c.rows) << c.why;
}

// The reported width is the proposed width (0 when none is given), not the width the rows actually
// use. The height is the last row's y plus its height: at 319 that is 40 + 30 = 70. With no items
// the height is 0.
TEST(FlowLayoutMath, SizeIsTheProposedWidthAndTheLastRowsEnd)
{
    EXPECT_EQ(flow::sizeThatFits(320, {}, 10), QSizeF(320, 0));
    EXPECT_EQ(flow::sizeThatFits(319, widths({100, 100, 100}), 10), QSizeF(319, 70));
    EXPECT_EQ(flow::sizeThatFits(1000, widths({10, 10}), 10), QSizeF(1000, 30)); // not the rows' width
    EXPECT_EQ(flow::sizeThatFits(std::nullopt, {{500, 20}, {900, 35}}, 10), QSizeF(0, 35));
}

// Placements are the row walk shifted by the bounds' top-left. At width 200: 50 sits at x 5 and
// the next 50 at 5+50+10 = 65. That row is 44 tall, so the 150-wide item starts at y 7+44+10 = 61.
// The 300-wide item sits alone at 61+10+10 = 81. The 20-wide item cannot follow it (300+10+20 >
// 200), so it starts at 81+8+10 = 99.
TEST(FlowLayoutMath, PlacementsAreTopLeftAlignedWithinTheBounds)
{
    const QRectF bounds(5, 7, 200, 500);
    const QList<QPointF> at = flow::placements(bounds, {{50, 20}, {50, 44}, {150, 10}, {300, 8}, {20, 8}}, 10);
    const QList<QPointF> expected{{5, 7}, {65, 7}, {5, 61}, {5, 81}, {5, 99}};
    EXPECT_EQ(at, expected);
    // Placement and the row walk agree on where rows start.
    const auto rows = flow::rows(200, {{50, 20}, {50, 44}, {150, 10}, {300, 8}, {20, 8}}, 10);
    // ASSERT rather than EXPECT, so a wrong row count stops the test before rows[i] is indexed.
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(rows[i].origin.y() + bounds.top(), QList<qreal>({7, 61, 81, 99})[i]);
}

// ---- Genre selection and pages ---------------------------------------------------------------

TEST(GenreSelectionRules, TogglingAddsAndRemovesWithoutLimit)
{
    // GenreSelection has no cap on picks and keeps names in the order they were picked.
    GenreSelection selection;
    selection.toggle("Jazz");
    EXPECT_TRUE(selection.contains("Jazz"));
    EXPECT_EQ(selection.buttonTitle(), "Continue");
    selection.toggle("Jazz");
    EXPECT_FALSE(selection.contains("Jazz"));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(selection.buttonTitle(), "Skip this step");

    // Names come out in the order picked, whatever the picker's order.
    QStringList all = onboardingGenres();
    std::reverse(all.begin(), all.end());
    for (const QString &genre : all)
        selection.toggle(genre);
    EXPECT_EQ(selection.count(), 14);
    EXPECT_EQ(selection.names(), all);
    // Removing a pick and adding it again moves it to the end: 13 others first, then the re-picked
    // name.
    selection.toggle(all.first());
    selection.toggle(all.first());
    EXPECT_EQ(selection.names(), all.mid(1) + all.mid(0, 1));
}

// setPage clamps to the four pages 0..3, so 4 becomes 3 and -1 becomes 0. The model also carries
// the 14 genres, "Indie" first, and five feature entries stored as maps.
TEST(OnboardingPages, ForwardActionsAndSwipesStayWithinTheFourPages)
{
    OnboardingModel model;
    EXPECT_EQ(model.page(), 0);
    const struct { int to; int expected; } steps[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {0, 0}, {-1, 0}, {2, 2}};
    for (const auto &s : steps) {
        model.setPage(s.to);
        EXPECT_EQ(model.page(), s.expected) << "to " << s.to;
    }
    EXPECT_EQ(model.genres().size(), 14);
    EXPECT_EQ(model.genres().first(), "Indie");
    EXPECT_EQ(model.features().size(), 5);
    EXPECT_EQ(model.features().at(4).toMap().value("symbol"), "waveform");
}

// Settings are reset before each test, so stored genres and the onboarded flag cannot leak between
// tests.
class OnboardingFinish : public ::testing::Test {
protected:
    void SetUp() override { test::freshSettings(); }
};

// finish writes the genres before raising the onboarded flag. The handler checks that anyone
// reacting to the flag already sees both genres, and `order` records the sequence of the two
// signals.
TEST_F(OnboardingFinish, StoresTheSelectionThenTheFlag)
{
    AppState state(test::tempRoot() + "/accounts-finish.sqlite");
    QStringList order;
    QObject::connect(&state, &AppState::selectedGenresChanged, [&] { order << "genres"; });
    QObject::connect(&state, &AppState::hasCompletedOnboardingChanged, [&] {
        order << "onboarded";
        // Whoever reacts to the flag finds the genres already there.
        EXPECT_EQ(state.selectedGenres().size(), 2);
    });

    OnboardingModel model;
    model.selection()->toggle("Soul");
    model.selection()->toggle("Techno");
    // finish copies the model's selection into the state.
    model.finish(&state);

    EXPECT_EQ(order, QStringList({"genres", "onboarded"}));
    EXPECT_TRUE(state.hasCompletedOnboarding());
    EXPECT_EQ(state.selectedGenres(), model.selection()->names());
    // The store is read only after flushPending, so the check sees what AppState has actually
    // written out.
    state.flushPending();
    const auto stored = SettingsStore::shared().bytesValue(AppState::kGenresKey);
    ASSERT_TRUE(stored);
    // The stored value is a JSON array of strings. It is sorted here because pick order was
    // already checked against selectedGenres.
    QStringList storedNames = QVariant(QJsonDocument::fromJson(*stored).array().toVariantList()).toStringList();
    storedNames.sort();
    EXPECT_EQ(storedNames, QStringList({"Soul", "Techno"}));
    EXPECT_EQ(SettingsStore::shared().boolValue(AppState::kOnboardedKey), true);
}

// Finishing with nothing picked still overwrites an earlier list with an empty array, instead of
// leaving {"Pop", "Metal"} in place.
TEST_F(OnboardingFinish, AnEmptySelectionReplacesAnEarlierList)
{
    AppState state(test::tempRoot() + "/accounts-empty.sqlite");
    state.setSelectedGenres({"Pop", "Metal"});
    OnboardingModel model;
    model.finish(&state);
    EXPECT_TRUE(state.selectedGenres().isEmpty());
    EXPECT_TRUE(state.hasCompletedOnboarding());
    state.flushPending();
    EXPECT_EQ(QJsonDocument::fromJson(SettingsStore::shared().bytesValue(AppState::kGenresKey).value_or("x")).array().size(), 0);
}

// ---- Marks -----------------------------------------------------------------------------------

TEST(PathData, ReadsCommandsAndRejectsBrokenText)
{
    struct Case { const char *data; bool ok; QRectF bounds; };
    const Case cases[] = {
        {"M0 0L10 0L10 10z", true, {0, 0, 10, 10}},
        {"m1,1 h4 v4 h-4 z", true, {1, 1, 4, 4}},
        {"M0 0 10 0 10 5Z", true, {0, 0, 10, 5}},        // implicit lines after a move
        {"M2 2c0-1.57-.15-3.09.38-4.55", true, {}},      // packed relative numbers
        {"M0 0C0 0 10 10 10 0s10-10 10 0", true, {}},
        {"M0 0Q5 10 10 0T20 0", true, {}},
        {"", true, {}},
        {"10 10", false, {}},
        {"M0 0L10", false, {}},
        {"M0 0A5 5 0 0 1 10 10", false, {}},             // arcs are not needed
        {"M0 0Z 5 5", false, {}},
        {"M0 0L1e", false, {}},
    };
    for (const Case &c : cases) {
        const auto path = marks::parsePathData(QString::fromLatin1(c.data));
        EXPECT_EQ(path.has_value(), c.ok) << c.data;
        // A null rect in the table means only success is checked for that row.
        if (path && !c.bounds.isNull())
            EXPECT_EQ(path->boundingRect(), c.bounds) << c.data;
    }
}

// The G is four filled outlines on a 48-unit grid, blue first and red last. scaleFor divides the
// smaller side by the grid: 18x18 gives 18/48 = 0.375, and 40x20 gives 20/48.
TEST(PathData, TheGoogleMarkFillsItsGridInFourColours)
{
    const auto &mark = marks::googleMark();
    // ASSERT first, so mark[3] below is always in range.
    ASSERT_EQ(mark.size(), 4);
    // A default QRectF is null, and united() with a null rect returns the other rect, so the first
    // outline seeds the union.
    QRectF all;
    for (const auto &entry : mark) {
        EXPECT_FALSE(entry.outline.isEmpty());
        all = all.united(entry.outline.boundingRect());
    }
    EXPECT_NEAR(all.left(), 0, 0.01);
    EXPECT_NEAR(all.top(), 0, 0.01);
    EXPECT_NEAR(all.right(), 47, 0.1); // the G's bar ends just short of the edge
    EXPECT_NEAR(all.bottom(), 48, 0.01);
    // Colours are compared by name(), the #rrggbb string, so float rounding below 8 bits does not
    // matter.
    EXPECT_EQ(mark[0].color.name(), QColor::fromRgbF(0.259f, 0.522f, 0.957f).name()); // blue first
    EXPECT_EQ(mark[3].color.name(), QColor::fromRgbF(0.918f, 0.263f, 0.208f).name()); // red last
    EXPECT_DOUBLE_EQ(marks::scaleFor({18, 18}, 48), 18.0 / 48);
    EXPECT_DOUBLE_EQ(marks::scaleFor({40, 20}, 48), 20.0 / 48);
    EXPECT_FALSE(marks::appleMark().isEmpty());
}

} // namespace
