// The key driver laps every map of the shipped content with the arrows alone, auto-race on (the
// first race's default): it finishes, is never picked up, and on the maps it can drive cleanly
// it never touches the fence.
#include <gtest/gtest.h>

#include "app/key_driver.h"
#include "integration/content_fixture.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace contenttest {
namespace {

// Ten minutes of game time: far more than any lap takes at a careful pace.
constexpr int kMaxFrames = 60 * 60 * 10;

struct Lap {
    int map;
    bool clean;  // driven without a wall hit
};

class KeyDriveLap : public ContentTest, public ::testing::WithParamInterface<Lap> {};

TEST_P(KeyDriveLap, FinishesWithoutAPickUp) {
    const Lap lap = GetParam();
    ASSERT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::isAutoRace), 0) << "a fresh data folder";
    const velmor::KeyLap out = velmor::DriveLapByKeys(*engine, lap.map, 0, kMaxFrames);
    SCOPED_TRACE(out.Line());
    EXPECT_EQ(SettingsStore::Current().GetInt(VelmorGameSet::Keys::isAutoRace), 1) << "auto-race was on";
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(VelmorGameSet::MyGlobalValues::positionStatus, 1);
    EXPECT_EQ(out.pickUps, 0);
    if (lap.clean) {
        EXPECT_EQ(out.wallHits, 0);
    }
    // A real lap at racing speed: over 100 km/h, well inside the limit.
    EXPECT_GT(out.topSpeed, 100.0f);
    EXPECT_GT(out.stopwatch, 20);
    EXPECT_LT(out.lapSeconds, 150.0);
    // Nothing left held once the race is over.
    engine->Run(2, kFrame);
    for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down}) EXPECT_FALSE(Input::GetKey(k)) << KeyName(k);
}

INSTANTIATE_TEST_SUITE_P(Maps, KeyDriveLap,
                         ::testing::Values(Lap{0, true}, Lap{1, false}, Lap{2, true}, Lap{3, true}),
                         [](const auto& info) { return "Map" + std::to_string(info.param.map); });

}  // namespace
}  // namespace contenttest
