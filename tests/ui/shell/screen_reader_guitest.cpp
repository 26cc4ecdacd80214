// What a screen reader hears on the profile, the settings, the queue and the now-playing
// sliders: the words on screen, the chosen choice, and the sliders' value and range, read from
// the accessibility tree as the AT-SPI bridge serves it.
#include "ShellTestRig.h"

#include "QmlHarness.h"
#include "ReaderTree.h"

#include <QAccessibleValueInterface>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

class ScreenReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.window()) << "the window did not load";
        ASSERT_TRUE(activateWindow(rig.window()));
        rig.signInFully();
        ASSERT_TRUE(rig.settle());
        ASSERT_TRUE(rig.mainTabView());
    }

    QList<ReaderNode> nodes(const QQuickItem *under = nullptr) { return readerNodes(rig.window(), under); }

    // Waits until the tree under `under` holds a node of that role and name.
    bool hears(QAccessible::Role role, const QString &name, const QQuickItem *under = nullptr)
    {
        const bool found = waitUntil([&] { return readerNode(nodes(under), role, name) != nullptr; });
        if (!found)
            ADD_FAILURE() << "not heard: " << int(role) << " '" << name.toStdString() << "'\n"
                          << readerDump(nodes(under)).toStdString();
        return found;
    }

    QQuickItem *openNowPlaying()
    {
        QQuickItem *main = rig.mainTabView();
        main->setProperty("showNowPlaying", true);
        QQuickItem *close = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (close = rig.find("closeButton")) && close->isVisible(); }));
        // Until the cover has slid up, a tap on its controls can land on the tabs below.
        QQuickItem *cover = nullptr;
        for (QQuickItem *child : main->childItems())
            if (child->metaObject()->indexOfProperty("covering") >= 0)
                cover = child;
        EXPECT_TRUE(cover && waitUntil([cover] { return cover->property("covering").toBool(); }));
        return close;
    }

    QQuickItem *openQueue()
    {
        openNowPlaying();
        QQuickItem *button = rig.find("queueButton");
        EXPECT_TRUE(button);
        if (!button)
            return nullptr;
        rig.tapCenter(button);
        QQuickItem *sheet = rig.find("queueSheet");
        EXPECT_TRUE(sheet && sheetAtRest(sheet) && sheet->property("open").toBool());
        return sheet;
    }

    ShellTestRig rig;
};

TEST_F(ScreenReader, ProfileReadsEachCountWithItsLabelAndWhoTheListenerIs)
{
    rig.state().updateProfile("Listener", "listener", "Night walks and old records");
    rig.state().createPlaylist("Road trip");
    rig.tapCenter(rig.find("tabProfile"));
    QQuickItem *profile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (profile = rig.find("profileView")) && profile->isVisible(); }));

    for (const char *text : {"2 Playlists", "0 Following", "0 Tracks", "@listener", "Night walks and old records",
                             "0 min listened recently", "0 tracks"})
        EXPECT_TRUE(hears(QAccessible::StaticText, text, profile)) << text;
    EXPECT_TRUE(hears(QAccessible::Heading, "Listener", profile));
    // A count's label is read with its number, not again on its own.
    EXPECT_FALSE(readerNode(nodes(profile), QAccessible::StaticText, "Playlists"));
    EXPECT_TRUE(unheardTexts(profile).isEmpty()) << readerList(unheardTexts(profile));
}

TEST_F(ScreenReader, SettingsReadTheirTitleLabelsAndTheChoicesInUse)
{
    rig.tapCenter(rig.find("tabProfile"));
    QQuickItem *gear = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (gear = rig.find("settingsButton")) && gear->isVisible(); }));
    rig.tapCenter(gear);
    QQuickItem *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = rig.find("settingsView")) && !inStackTransition(settings); }));

    EXPECT_TRUE(hears(QAccessible::Heading, "Settings", settings));
    EXPECT_TRUE(hears(QAccessible::StaticText, "Audio quality", settings));
    // The account's rows act on nothing: read as text, not as buttons no key reaches.
    EXPECT_TRUE(hears(QAccessible::StaticText, "Email, listener@example.com", settings));
    EXPECT_TRUE(hears(QAccessible::StaticText, "Username, @listener", settings));
    for (const char *row : {"emailRow", "usernameRow"})
        EXPECT_FALSE(rig.find(row)->activeFocusOnTab()) << row;
    EXPECT_TRUE(unheardTexts(settings).isEmpty()) << readerList(unheardTexts(settings));

    // Every choice row says which choice is in use, the theme as the audio quality.
    const auto checkedOf = [&](const char *objectName) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(rig.find(objectName));
        EXPECT_TRUE(node && node->state().checkable) << objectName;
        return node && node->state().checked;
    };
    const QString quality = settings->property("settings").value<QObject *>()->property("audioQuality").toString();
    EXPECT_TRUE(checkedOf(qPrintable("quality-" + quality)));
    struct Case {
        const char *choose;
        QStringList checked;
    };
    for (const Case &c : {Case{nullptr, {"swatch-Dark"}}, Case{"swatch-Light", {"swatch-Light"}}}) {
        SCOPED_TRACE(c.choose ? c.choose : "as opened");
        if (c.choose)
            rig.tapCenter(rig.find(c.choose));
        for (const char *swatch : {"swatch-Dark", "swatch-OLED", "swatch-Light"}) {
            const bool expected = c.checked.contains(swatch);
            EXPECT_TRUE(waitUntil([&] { return checkedOf(swatch) == expected; })) << swatch << " checked " << expected;
        }
    }
}

TEST_F(ScreenReader, QueueReadsItsSongsByTitleAndArtistAndItsCount)
{
    // Two songs of one title, by different artists, are told apart.
    const Song now = testSong("1", "Salt & Vinegar", "Marlow & Finch");
    const QList<Song> list{now, testSong("2", "Salt & Vinegar", "Ada Vale"), testSong("3", "Paper Boats", "Ada Vale")};
    rig.playLoaded(now, list);
    QQuickItem *sheet = openQueue();
    ASSERT_TRUE(sheet);

    EXPECT_TRUE(hears(QAccessible::Heading, "Now playing", sheet));
    EXPECT_TRUE(hears(QAccessible::StaticText, "Salt & Vinegar, Marlow & Finch", sheet));
    const int queued = int(rig.player().queue()->rowCount());
    ASSERT_GT(queued, 0);
    EXPECT_TRUE(hears(QAccessible::StaticText, QString::number(queued) + " songs", sheet));
    EXPECT_TRUE(hears(QAccessible::StaticText, "Salt & Vinegar, Ada Vale", sheet));
    EXPECT_TRUE(hears(QAccessible::Button, "Remove Salt & Vinegar, Ada Vale", sheet));
    EXPECT_TRUE(unheardTexts(sheet).isEmpty()) << readerList(unheardTexts(sheet));

    // Emptied, the queue says so.
    QObject *editor = sheet->property("contentItem").value<QQuickItem *>()->property("editor").value<QObject *>();
    ASSERT_TRUE(editor);
    while (rig.player().queue()->rowCount() > 0) {
        bool removed = false;
        QMetaObject::invokeMethod(editor, "remove", Q_RETURN_ARG(bool, removed), Q_ARG(QList<int>, QList<int>{0}),
                                  Q_ARG(int, editor->property("revision").toInt()));
        ASSERT_TRUE(removed);
    }
    EXPECT_TRUE(hears(QAccessible::StaticText, "Your queue is empty", sheet));
    EXPECT_TRUE(hears(QAccessible::StaticText, "0 songs", sheet));
    EXPECT_TRUE(hears(QAccessible::Button, "Browse music", sheet));
    EXPECT_TRUE(unheardTexts(sheet).isEmpty()) << readerList(unheardTexts(sheet));
}

// The sliders report what they draw: the position in seconds of the song's length, the volume
// as a level of 0 to 100, and the keys' steps move the reported value.
TEST_F(ScreenReader, SlidersReportTheirValueAndRange)
{
    rig.playLoaded(testSong("1", "Harbour Lights", "Night Owls", 200));
    rig.player().setVolume(70);
    openNowPlaying();

    // The position reads as the time under the bar shows it, at the start too.
    QQuickItem *elapsed = rig.find("elapsed");
    QAccessibleInterface *scrubber = QAccessible::queryAccessibleInterface(rig.find("scrubber"));
    ASSERT_TRUE(elapsed && scrubber);
    for (const double at : {0.0, 62.0}) {
        rig.page->time(at, 200);
        EXPECT_TRUE(waitUntil([&] {
            return scrubber->text(QAccessible::Description) == elapsed->property("text").toString() + " of 3:20";
        })) << at << " s reads " << scrubber->text(QAccessible::Description).toStdString() << " where the screen shows "
            << elapsed->property("text").toString().toStdString();
    }

    struct Case {
        const char *objectName;
        const char *name;
        double value, minimum, maximum, afterRight;
    };
    for (const Case &c : {Case{"scrubber", "Playback position", 62, 0, 200, 66}, Case{"volumeBar", "Volume", 70, 0, 100, 75}}) {
        SCOPED_TRACE(c.objectName);
        QQuickItem *item = rig.find(c.objectName);
        ASSERT_TRUE(item);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Slider);
        EXPECT_EQ(node->text(QAccessible::Name), c.name);
        QAccessibleValueInterface *value = node->valueInterface();
        ASSERT_TRUE(value);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.value);
        EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), c.minimum);
        EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), c.maximum);
        EXPECT_GT(value->minimumStepSize().toDouble(), 0);

        rig.takeScripts();
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(rig.window(), Qt::Key_Right);
        // The position moves once the page has done the seek.
        if (QString(c.objectName) == "scrubber") {
            EXPECT_FALSE(rig.takeScripts().filter("seekVid(66").isEmpty());
            rig.page->time(66, 200);
        }
        EXPECT_TRUE(waitUntil([&] { return qAbs(value->currentValue().toDouble() - c.afterRight) < 0.5; }))
            << "after Right: " << value->currentValue().toDouble();
    }
    EXPECT_TRUE(hears(QAccessible::Slider, "Volume"));
}

} // namespace
