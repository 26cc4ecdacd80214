/*
 * Checks the player controller as QML reads and drives it. A rig starts a song with three queued,
 * and two repeat cycles move the mode from off through all to one. The controller is handed to an
 * engine as a context property. A small QML object reads its repeat mode, current title and queue
 * length, and then starts the queue's second song with a list of the first two.
 */
#include "PlayerTestPage.h"

#include "playback/PlayerController.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

using namespace sorvane;
using namespace sorvane::test;

// What the screens rely on: enum keys, the current song's fields, the queue model, and
// starting a song from a list.
TEST(PlayerFromQml, ReadsStateAndStartsSongs)
{
    // Registered only so the QML can compare against the enum's keys, as in PlayerController.One.
    // QML cannot create the type itself.
    qmlRegisterUncreatableType<PlayerController>("Sorvane.PlayerProbe", 1, 0, "PlayerController", "the app makes it");
    PlayerRig rig;
    rig.page->ready();
    rig.playLoaded(testSong("a"), testSongs(3));
    rig.player->cycleRepeat();
    rig.player->cycleRepeat();

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("player", rig.player.get());
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Sorvane.PlayerProbe
        QtObject {
            property bool repeatOne: player.repeatMode === PlayerController.One
            property string title: player.current.title
            property int queued: player.queue.count
            function start() { player.play(player.queue.at(1), [player.queue.at(0), player.queue.at(1)]) }
        }
    )", QUrl("qrc:/probe.qml"));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    EXPECT_TRUE(probe->property("repeatOne").toBool());
    EXPECT_EQ(probe->property("title").toString(), "Title a");
    EXPECT_EQ(probe->property("queued").toInt(), 3);

    QMetaObject::invokeMethod(probe.get(), "start");
    EXPECT_EQ(rig.player->current().id, "s2");
    // The list given was s1 and s2 with s2 tapped, so only s1 stays queued. The three songs queued
    // before are replaced.
    EXPECT_EQ(ids(rig.player->queue()->songs()), QStringList{"s1"});
    EXPECT_EQ(probe->property("title").toString(), "Title s2");
}
