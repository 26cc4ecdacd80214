/*
 * Builds an AppState that holds one play and a pending sign-up, and places it in a QML engine as
 * the context property appState. An inline component then reads and calls it as the screens do.
 * The checks cover the playlists model through a Repeater, gadget properties, an invokable toggle,
 * assigning null to pendingVerification, and a binding over isLiked() that re-evaluates on the
 * playlists notification. A notification center with its own file is installed for the run and
 * removed at the end.
 */
#include "platform/notifications/NotificationCenter.h"
#include "state/AppState.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUuid>

using namespace sorvane;

namespace {
Song song(const QString &id)
{
    Song s;
    s.id = id;
    s.title = "T " + id;
    s.artist = "A";
    s.album = "Al";
    s.genre = "Pop";
    return s;
}
} // namespace

// What the screens rely on: list models, gadget arguments, clearing the pending sign-up, and a
// binding over isLiked() that follows likes through the `playlists` notification.
TEST(AppStateFromQml, ScreensCanReadAndCallIt)
{
    test::freshSettings();
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A UUID in the file name keeps this run from reading notifications left by earlier runs.
    NotificationCenter::setCurrent(std::make_unique<NotificationCenter>(test::tempRoot() + "/n-" + unique + ".json"));
    AppState state(test::tempRoot() + "/db-" + unique + "/accounts.sqlite");
    state.recordPlay(song("a"));
    // The fields are given in the order name, email, password; only the password must stay out of
    // QML's reach.
    state.setPendingVerification(PendingSignup{"Ann", "ann@example.com", "pw-123456"});

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("appState", &state);
    QQmlComponent component(&engine);
    // Reading appState.playlists as a bare statement makes the firstLiked binding depend on the
    // playlists notification, so it re-evaluates after a like even though isLiked() is a plain
    // call. pendingPassword falls back to "none", so a missing property gives undefined rather
    // than the password.
    component.setData(R"(
import QtQuick
Item {
    readonly property var first: appState.recentlyPlayed.get(0)
    readonly property bool firstLiked: { appState.playlists; return appState.isLiked(first) }
    readonly property int playlistRows: appState.playlists.count
    readonly property string pendingEmail: appState.pendingVerification ? appState.pendingVerification.email : ""
    readonly property var pendingPassword: appState.pendingVerification ? appState.pendingVerification.password : "none"
    Column {
        Repeater {
            id: rows
            model: appState.playlists
            delegate: Text { text: model.name + " " + model.songs.length }
        }
    }
    function rowText(i) { return rows.itemAt(i) ? rows.itemAt(i).text : "" }
    function like() { appState.toggleLike(first) }
    function clearPending() { appState.pendingVerification = null }
}
)",
                      QUrl());
    // create() hands ownership to the caller, so the root is held in a unique_ptr.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    EXPECT_EQ(root->property("playlistRows").toInt(), 1);
    // QML functions take and return QVariant, so the row is passed and the text read back through
    // Q_ARG and Q_RETURN_ARG.
    const auto rowText = [&](int row) {
        QVariant text;
        QMetaObject::invokeMethod(root.get(), "rowText", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, row));
        return text.toString();
    };
    // At the start there is one row, the liked playlist, with no songs.
    EXPECT_EQ(rowText(0), "Liked songs 0");
    EXPECT_FALSE(root->property("firstLiked").toBool());
    EXPECT_EQ(root->property("pendingEmail").toString(), "ann@example.com");
    // The password must not be readable from QML, whether the property is undefined or holds
    // something else.
    EXPECT_FALSE(root->property("pendingPassword").isValid() && root->property("pendingPassword").toString() == "pw-123456");

    QMetaObject::invokeMethod(root.get(), "like");
    EXPECT_TRUE(state.isLiked(song("a")));
    // The binding picked up the like without any signal from isLiked() itself.
    EXPECT_TRUE(root->property("firstLiked").toBool());
    EXPECT_EQ(rowText(0), "Liked songs 1");

    QMetaObject::invokeMethod(root.get(), "clearPending");
    // Assigning null from QML clears the pending sign-up in C++ as well.
    EXPECT_FALSE(state.pendingVerification());
    EXPECT_EQ(root->property("pendingEmail").toString(), "");

    state.createPlaylist("Second");
    // Creating a playlist in C++ adds a second row, which QML sees through the model's count.
    EXPECT_EQ(root->property("playlistRows").toInt(), 2);
    EXPECT_EQ(rowText(1), "Second 0");
    // The QML objects are destroyed while the state and the notification center still exist.
    root.reset();
    NotificationCenter::setCurrent(nullptr);
}
