// The race choice of --race and the line an autoplayed race prints.
#include "app/autoplay.h"

#include <gtest/gtest.h>

#include "state/MyGlobalValues.h"

using velmor::ParseRace;
using velmor::RaceChoice;
using velmor::RaceOutcome;

namespace {

// Checks how a race choice is read from text, handed to the game's global values and printed as a
// result line. Fields left out of the text keep their defaults, so "2" means map 2 with 1 lap, 5
// opponents and mode 0, while an empty field as in "1::2" is refused. The globals outlive a test,
// so the one that sets them resets them at its end.
TEST(RaceOption, ParsesPrefixesAndRejectsNonsense) {
    struct Case {
        const char* spec;
        bool ok;
        RaceChoice want;
        const char* error;
    } cases[] = {
        {"2", true, {2, 1, 5, 0}, ""},
        {"1:3", true, {1, 3, 5, 0}, ""},
        {"0:2:7:1", true, {0, 2, 7, 1}, ""},
        {"", false, {}, "at least a map"},
        {"x", false, {}, "'x' is not a whole number"},
        {"0:0", false, {}, "at least 1 lap"},
        {"0:1:8", false, {}, "at most 7 opponents"},
        {"0:1:2:3:4", false, {}, "at most MAP:LAPS:OPPONENTS:MODE"},
        {"-1", false, {}, "not a whole number >= 0"},
        {"1::2", false, {}, "not a whole number"},
    };
    for (const Case& c : cases) {
        RaceChoice r;
        std::string error;
        EXPECT_EQ(ParseRace(c.spec, r, error), c.ok) << c.spec;
        if (c.ok) {
            EXPECT_EQ(r.map, c.want.map) << c.spec;
            EXPECT_EQ(r.laps, c.want.laps) << c.spec;
            EXPECT_EQ(r.opponents, c.want.opponents) << c.spec;
            EXPECT_EQ(r.mode, c.want.mode) << c.spec;
        } else {
            // Matches a part of the message, so the wording around it may change.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.spec << ": " << error;
        }
    }
}

TEST(RaceOption, ChoiceReachesTheGlobalValuesAndPicksTheEnvironment) {
    // Four different numbers, so two swapped fields would show up; map 4 also selects the
    // DessertEnv scene.
    velmor::ApplyRaceChoice(RaceChoice{4, 2, 3, 1});
    EXPECT_EQ(VelmorGameSet::MyGlobalValues::selectedMap, 4);
    EXPECT_EQ(VelmorGameSet::MyGlobalValues::totalLaps, 2);
    EXPECT_EQ(VelmorGameSet::MyGlobalValues::totalAICars, 3);
    EXPECT_EQ(VelmorGameSet::MyGlobalValues::selectedMode, 1);
    EXPECT_EQ(VelmorGameSet::MyGlobalValues::currentSceneName, "DessertEnv");
    EXPECT_EQ(velmor::EnvSceneForMap(0), "TraditionalEnv");
    EXPECT_EQ(velmor::EnvSceneForMap(1), "SnowEnv");
    VelmorGameSet::MyGlobalValues::ResetToInitialValues();
}

TEST(RaceOutcomeLine, FinishedAndUnfinished) {
    RaceOutcome o;
    o.race = RaceChoice{1, 2, 5, 0};
    o.finished = true;
    o.position = 3;
    // 125 s prints as 02:05, minutes and seconds padded to two digits.
    o.timeSeconds = 125;
    o.coins = 700;
    o.diamonds = 10;
    EXPECT_EQ(o.Line(), "race map=1 laps=2 opponents=5 vehicle=0 position=3 time=02:05 coins=+700 diamonds=+10");
    // Position, time and coins stay set, yet an unfinished race prints its frame count in their
    // place.
    o.finished = false;
    o.frames = 36000;
    EXPECT_EQ(o.Line(), "race map=1 laps=2 opponents=5 vehicle=0 result=unfinished frames=36000");
}

}  // namespace
