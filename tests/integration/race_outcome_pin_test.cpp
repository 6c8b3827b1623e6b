// Whole races with a fixed seed finish in the same place and time as they always have: the
// speed-ups of the race frame (physics sync, cached transforms, paths, the navigation mesh cache)
// must not change what happens in a race. The figures were taken from the game before that work,
// and again when the levels or the cars' handling changed on purpose (glass panes beside the road;
// walls that slide, a lower centre of mass, the pick-up of upset cars; ray casts that meet boxes
// exactly by their faces; bodies' parts no longer worked out again each time a body moves; static
// colliders kept asleep like static bodies; opponents already upright no longer set upright again,
// which only moved them by rounding).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/autoplay.h"
#include "frontend/EnvManager.h"
#include "integration/content_fixture.h"

namespace contenttest {
namespace {

struct PinnedRace {
    int map, laps, opponents;
    int position, timeSeconds, frames;
};

constexpr int kMaxFrames = 60 * 60 * 10;

class PinnedOutcomes : public ContentTest {};

// Races played one after another in one game, as the autoplay does: the later races load maps
// that were loaded before.
TEST_F(PinnedOutcomes, SameSeedSameRacesSamePlacesAndTimes) {
    const std::vector<PinnedRace> pins = {
        {0, 1, 7, 1, 35, 3101}, {1, 1, 7, 1, 54, 4239}, {2, 1, 7, 1, 49, 3912},
        {3, 1, 7, 6, 47, 3770}, {0, 1, 7, 1, 33, 2942}, {1, 1, 0, 1, 42, 3488},
    };
    std::vector<velmor::RaceChoice> races;
    for (const PinnedRace& p : pins) races.push_back(velmor::RaceChoice{p.map, p.laps, p.opponents, 0});
    const auto outcomes = velmor::PlayRaces(*engine, races, kMaxFrames);
    ASSERT_EQ(outcomes.size(), pins.size());
    for (size_t i = 0; i < pins.size(); ++i) {
        const PinnedRace& p = pins[i];
        SCOPED_TRACE("race " + std::to_string(i) + " on map " + std::to_string(p.map));
        ASSERT_TRUE(outcomes[i].finished);
        EXPECT_EQ(outcomes[i].position, p.position);
        EXPECT_EQ(outcomes[i].timeSeconds, p.timeSeconds);
        // Frames to the results screen: the finish to the frame, far finer than whole seconds.
        EXPECT_EQ(outcomes[i].frames, p.frames);
    }
}

// A game set up again in the same process with the same seed, as each test or benchmark does,
// plays a race as a game fresh in the process does, whatever an earlier game left behind.
TEST_F(PinnedOutcomes, ARaceAfterAnEarlierGameInTheProcessIsTheFreshRace) {
    const std::vector<velmor::RaceChoice> race = {velmor::RaceChoice{1, 1, 7, 0}};
    const auto fresh = velmor::PlayRaces(*engine, race, kMaxFrames);
    ASSERT_EQ(fresh.size(), 1u);
    ASSERT_TRUE(fresh[0].finished);
    struct Earlier {
        const char* what;
        std::function<void()> run;
    } earlier[] = {
        {"the same race played to its results", [] {}},
        {"the race scene opened over a bare landscape",
         [this] {
             engine->CreateScene("Bare");
             engine->CreateNode("EnvManager")->AddComponent<VelmorGameSet::EnvManager>();
             ASSERT_GE(RunUntil([this] { return engine->FindScene("Racing") != nullptr; }, 30), 0);
             engine->Run(30, kFrame);
         }},
    };
    for (const Earlier& e : earlier) {
        SCOPED_TRACE(e.what);
        e.run();
        ASSERT_FALSE(HasFatalFailure());
        // The next game, set up as the fixture sets up every test's.
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const auto again = velmor::PlayRaces(*engine, race, kMaxFrames);
        ASSERT_EQ(again.size(), 1u);
        ASSERT_TRUE(again[0].finished);
        EXPECT_EQ(again[0].position, fresh[0].position);
        EXPECT_EQ(again[0].timeSeconds, fresh[0].timeSeconds);
        EXPECT_EQ(again[0].frames, fresh[0].frames);
    }
}

}  // namespace
}  // namespace contenttest
