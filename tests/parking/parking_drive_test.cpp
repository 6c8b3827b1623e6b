// The parking driver parks every level without a hit, each well within the time a player has.
#include <cstdio>

#include "app/parking_driver.h"
#include "parking/parking_fixture.h"

namespace parkingtest {
namespace {

TEST_F(ParkingTest, TheDriverParksEveryLevelWithoutAHit) {
    MyGlobalValues::isRacingMode = false;
    int won = 0;
    for (int level = 0; level < 10; ++level) {
        const velmor::ParkingDrive d = velmor::DriveParkingLevel(*engine, level, 90.0);
        std::printf("%s\n", d.Line().c_str());
        EXPECT_TRUE(d.won) << d.Line();
        EXPECT_EQ(d.hits, 0) << d.Line();
        EXPECT_EQ(d.hitsAfterSpawn, 0) << d.Line();
        EXPECT_LE(d.seconds, 90.0) << d.Line();
        EXPECT_GE(d.earned, 75) << d.Line();
        EXPECT_LE(d.earned, 129) << d.Line();
        won += d.won ? 1 : 0;
    }
    EXPECT_EQ(won, 10);
}

}  // namespace
}  // namespace parkingtest
