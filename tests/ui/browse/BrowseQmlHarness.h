#pragma once

// A phone-sized window whose engine knows the app's QML modules, with the fixture's state and
// player as the context properties `testState` and `testPlayer`.
#include "BrowseFixture.h"
#include "QmlHarness.h"

namespace sorvane::test {

class BrowseQmlHarness : public QmlHarness {
public:
    explicit BrowseQmlHarness(BrowseFixture &fixture, int width = 390, int height = 844)
        : QmlHarness(width, height), fixture(fixture)
    {
        engine.rootContext()->setContextProperty("testState", fixture.state.get());
        engine.rootContext()->setContextProperty("testPlayer", fixture.rig.player.get());
        fixture.rig.player->setChromeHeight(0);
    }

    // Warnings raised while the screen is torn down count too.
    ~BrowseQmlHarness() override
    {
        tearDown();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    }

    BrowseFixture &fixture;
};

} // namespace sorvane::test
