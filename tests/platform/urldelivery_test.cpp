#include "platform/urls/UrlDelivery.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

#include <atomic>
#include <thread>

using namespace sorvane;

TEST(UrlDelivery, SecondLaunchHandsItsUrlsToTheFirst)
{
    const QString name = "sorvane-test-" + QUuid::createUuid().toString(QUuid::Id128);
    UrlDelivery first(name);
    ASSERT_TRUE(first.claimOrForward({}));
    QStringList received;
    QObject::connect(&first, &UrlDelivery::urlReceived, [&](const QString &u) { received << u; });

    // The second launch is another process in real life; a blocking client in a thread stands in.
    std::atomic<int> result{-1};
    std::thread second([&] {
        UrlDelivery other(name);
        result = other.claimOrForward({"sorvane://song/1", "SORVANE://song/2"}) ? 1 : 0;
    });
    EXPECT_TRUE(test::waitUntil([&] { return received.size() == 2 && result != -1; }));
    second.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(received, QStringList({"sorvane://song/1", "SORVANE://song/2"}));
}

TEST(UrlDelivery, UrlArgumentsKeepOnlyUrls)
{
    EXPECT_EQ(UrlDelivery::urlArguments({"sorvane", "--verbose", "sorvane://song/1", "file", "x:y"}),
              QStringList({"sorvane://song/1", "x:y"}));
}
