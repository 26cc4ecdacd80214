#include "platform/settings/SettingsStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace sorvane;

TEST(SettingsStore, TypedValuesSurviveAReopen)
{
    const QString path = test::tempRoot() + "/typed.ini";
    {
        SettingsStore s(path);
        s.setBool("sorvane.onboarded", true);
        s.setInt("sorvane.streak", 4);
        s.setDouble("sorvane.volume", 0.5);
        s.setString("sorvane.theme", "OLED");
        s.setBytes("sorvane.small", "[1,2]");
        s.setBytes("sorvane.large", QByteArray(100000, 'x'));
        s.setStringList("sorvane.list", {"a", "b"});
    }
    SettingsStore s(path);
    EXPECT_EQ(s.boolValue("sorvane.onboarded"), true);
    EXPECT_EQ(s.intValue("sorvane.streak"), 4);
    EXPECT_EQ(s.doubleValue("sorvane.volume"), 0.5);
    EXPECT_EQ(s.stringValue("sorvane.theme"), QString("OLED"));
    EXPECT_EQ(s.bytesValue("sorvane.small"), QByteArray("[1,2]"));
    EXPECT_EQ(s.bytesValue("sorvane.large"), QByteArray(100000, 'x'));
    EXPECT_EQ(s.stringListValue("sorvane.list"), QStringList({"a", "b"}));
    // A value read as another type is absent, not converted.
    EXPECT_FALSE(s.intValue("sorvane.theme"));
    EXPECT_FALSE(s.stringValue("sorvane.large"));
}

TEST(SettingsStore, LargeValuesMoveBetweenSideFileAndIniAndRemoveCleanly)
{
    const QString path = test::tempRoot() + "/side.ini";
    SettingsStore s(path);
    s.setBytes("k", QByteArray(20000, 'a'));
    EXPECT_LT(QFileInfo(path).size(), 1000);
    s.setBytes("k", "small");
    EXPECT_EQ(SettingsStore(path).bytesValue("k"), QByteArray("small"));
    s.setBytes("k", QByteArray(20000, 'b'));
    EXPECT_EQ(SettingsStore(path).bytesValue("k"), QByteArray(20000, 'b'));
    s.remove("k");
    EXPECT_FALSE(s.contains("k"));
    EXPECT_FALSE(SettingsStore(path).bytesValue("k"));
}
