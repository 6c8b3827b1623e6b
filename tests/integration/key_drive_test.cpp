// The key driver laps every map of the shipped content with the arrows alone, auto-race on (the
// first race's default): it finishes first of one, is never picked up and never touches the
// fence, at racing speed. The other cars of the roster do it too (the top speed follows the
// stored "SelectedCar": 100 km/h more a car).
#include <gtest/gtest.h>

#include <vector>

#include "app/key_driver.h"
#include "integration/content_fixture.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace contenttest {
namespace {

using VelmorGameSet::MyGlobalValues;
namespace Keys = VelmorGameSet::Keys;

// Ten minutes of game time: far more than any lap takes at a careful pace.
constexpr int kMaxFrames = 60 * 60 * 10;

struct Lap {
    int map;
    int car;
};

class KeyDriveLap : public ContentTest, public ::testing::WithParamInterface<Lap> {};

TEST_P(KeyDriveLap, FinishesWithoutTouchingTheFence) {
    const Lap lap = GetParam();
    SettingsStore& store = SettingsStore::Current();
    ASSERT_EQ(store.GetInt(Keys::isAutoRace), 0) << "a fresh data folder";
    store.SetInt(Keys::SelectedCar, lap.car);
    MyGlobalValues::selectedVehicle = lap.car;
    const velmor::KeyLap out = velmor::DriveLapByKeys(*engine, lap.map, 0, kMaxFrames);
    SCOPED_TRACE(out.Line());
    EXPECT_EQ(store.GetInt(Keys::isAutoRace), 1) << "auto-race was on";
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(MyGlobalValues::positionStatus, 1);
    EXPECT_EQ(out.wallHits, 0);
    EXPECT_EQ(out.pickUps, 0);
    // A lap at racing speed, inside the timed level's 150 s.
    EXPECT_GT(out.topSpeed, 120.0f);
    EXPECT_GT(out.stopwatch, 20);
    EXPECT_LT(out.lapSeconds, 120.0);
    // Nothing is left held once the race is over.
    engine->Run(2, kFrame);
    for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down}) EXPECT_FALSE(Input::GetKey(k)) << KeyName(k);
}

// The driver reaches the car only through the keys: a car that does not read its devices runs
// on auto-race's throttle alone, unsteered, into the fence.
class KeyDriver : public ContentTest {};

TEST_F(KeyDriver, SteersOnlyThroughTheKeys) {
    velmor::InstallKeyDriver(*engine);
    ASSERT_TRUE(OpenRace(0, 1, 0));
    const auto& stats = velmor::CurrentKeyDriveStats(*engine);
    ASSERT_GE(RunUntil([&] { return stats.racing; }, 60 * 20), 0);
    auto* vc = At("/cars/Car0")->GetComponent<VehicleController>();
    ASSERT_NE(vc, nullptr);
    vc->externalInput = true;
    RunUntil([&] { return stats.wallHits + stats.pickUps > 0 || MyGlobalValues::isRaceFinish; }, 60 * 60);
    EXPECT_GT(stats.wallHits + stats.pickUps, 0);
    EXPECT_FALSE(MyGlobalValues::isRaceFinish);
}

// The first car on every map, the timed level included; the others where they differ most: the
// light car that once spun on the held throttle, the fastest one, and the snow map.
std::vector<Lap> Laps() {
    return {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}};
}

INSTANTIATE_TEST_SUITE_P(Maps, KeyDriveLap, ::testing::ValuesIn(Laps()), [](const auto& info) {
    return "Map" + std::to_string(info.param.map) + "Car" + std::to_string(info.param.car);
});

}  // namespace
}  // namespace contenttest
