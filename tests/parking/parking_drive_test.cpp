// The parking driver parks every level without a hit, each well within the time a player has.
#include <cstdio>

#include "app/parking_driver.h"
#include "parking/parking_fixture.h"
#include "platform/ui/keyframe_animation.h"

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
        if (level == 9) {
            // The hurdles slid aside as the car came, and their relays lit the lamps.
            for (const char* h : {"Hurdle0", "Hurdle1"}) {
                Node* hurdle = At(std::string("/Env/ParkingLevel9/Hurdles/") + h);
                ASSERT_NE(hurdle, nullptr) << h;
                EXPECT_TRUE(hurdle->GetComponent<KeyframeAnimation>()->enabled()) << h;
                EXPECT_TRUE(hurdle->Find("Lamp")->activeSelf()) << h;
            }
        }
    }
    EXPECT_EQ(won, 10);
}

}  // namespace
}  // namespace parkingtest
