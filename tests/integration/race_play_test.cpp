// Whole races on the shipped content played by the game's autoplay: one lap on every map ends on
// the results screen within a bounded number of frames, with a finishing place among the racers
// and the place's payout in the saved settings.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "integration/content_fixture.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_text.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

constexpr int kOpponents = 5;
// A lap is 1.6 to 2.6 km; five minutes of game time is far more than any of them takes.
constexpr int kMaxFrames = 60 * 60 * 5;

class OneLapRace : public ContentTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneLapRace, EndsOnTheResultsScreenWithThePlacesPayout) {
    const int map = GetParam();
    SettingsStore& store = SettingsStore::Current();
    ASSERT_EQ(store.GetInt(Keys::TotalCoins), 0);
    const auto outcomes = velmor::PlayRaces(*engine, {velmor::RaceChoice{map, 1, kOpponents, 0}}, kMaxFrames);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].finished) << "the race did not end within " << kMaxFrames << " frames";
    ASSERT_EQ(engine->activeSceneName(), "Gameover");

    EXPECT_FALSE(MyGlobalValues::isTimeup) << "the player finished, not the clock";
    const int place = MyGlobalValues::positionStatus;
    EXPECT_GE(place, 1);
    EXPECT_LE(place, kOpponents + 1);
    EXPECT_EQ(store.GetInt(Keys::TotalCoins), 1000 - 100 * place);
    EXPECT_EQ(store.GetInt(Keys::TotalDiamonds), 10);
    EXPECT_EQ(outcomes[0].position, place);
    EXPECT_EQ(outcomes[0].coins, 1000 - 100 * place);
    // The stopwatch stamped the finish, and the first finish is the best time.
    const int time = MyGlobalValues::playerInfo.playerTime;
    EXPECT_GT(time, 20);
    EXPECT_EQ(store.GetInt(Keys::BestTime), time);
    Node* rank = At("/GameoverCanvas/RankPanel/PlayerRankText");
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->GetComponent<UiText>()->text, OrdinalText(place));
    EXPECT_EQ(At("/GameoverCanvas/StatsPanel/BestTimeText")->GetComponent<UiText>()->text, ClockText(time));
}

INSTANTIATE_TEST_SUITE_P(Maps, OneLapRace, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace contenttest
