/*
 * Runs a sign-in flow from a QML script the way the sign-in screens do and checks the task object
 * it gets back. The script keeps only a local reference to each task and forces a collection right
 * after connecting, so the later `finished` reports show the task outlived it. Three flows run in
 * order on one engine, and each `finished` adds one to `reports`.
 */
#include "StateBackendFixture.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

using namespace sorvane;
using namespace sorvane::test;

// What the sign-in screens rely on: a flow started from QML hands back a task that outlives
// the script's garbage collection, reports through `finished`, and shows its text.
TEST_F(StateBackendTest, SignInScreensRunTheFlowsFromQml)
{
    AppState &s = start();
    backend.addConfirmedUser("ann@example.com", "correct horse");

    QQmlEngine engine;
    engine.rootContext()->setContextProperty("appState", &s);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Item {
    id: root
    property bool busy: false
    property string message: "unset"
    property bool silent: false
    property int reports: 0
    function run(task) {
        busy = task.running
        task.finished.connect(() => {
            busy = task.running
            message = task.error
            silent = task.cancelled
            reports += 1
        })
        gc()
    }
    function logIn(password) { run(appState.logIn("Ann@example.com", password, root)) }
    function apple() { run(appState.signInWithApple(root)) }
}
)",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Each finished flow adds exactly one, so waiting for 1, 2 and then 3 tells apart which flow
    // has reported.
    auto reports = [&] { return root->property("reports").toInt(); };

    QMetaObject::invokeMethod(root.get(), "logIn", Q_ARG(QVariant, "wrong password"));
    // Read right after the call returns, before any waiting, so the task must already be running
    // when `logIn` hands it back.
    EXPECT_TRUE(root->property("busy").toBool());
    ASSERT_TRUE(waitUntil([&] { return reports() == 1; }));
    EXPECT_FALSE(root->property("busy").toBool());
    EXPECT_EQ(root->property("message").toString(), "Wrong email or password");

    QMetaObject::invokeMethod(root.get(), "apple");
    ASSERT_TRUE(waitUntil([&] { return reports() == 2; }));
    EXPECT_EQ(root->property("message").toString(), "Sign in with Apple is not available on this system");
    // A refusal is reported as an error, not as a cancellation.
    EXPECT_FALSE(root->property("silent").toBool());

    QMetaObject::invokeMethod(root.get(), "logIn", Q_ARG(QVariant, "correct horse"));
    ASSERT_TRUE(waitUntil([&] { return reports() == 3; }));
    // On success the task's error text is empty, replacing the earlier message.
    EXPECT_EQ(root->property("message").toString(), "");
    EXPECT_TRUE(s.isLoggedIn());
}
