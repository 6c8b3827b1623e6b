// The player car's trigger rules: the lap trigger's cooldown, the finish and the best time,
// respawn zones, action-camera zones, and nothing at all once the race is over.
#include <set>

#include "player_fixture.h"
#include "state/StoredKeys.h"

namespace racetest {
namespace {

using PlayerTriggers = PlayerTest;

// The lap counter starts at 1, so the first accepted pass makes it 2.
TEST_F(PlayerTriggers, ALapPassCountsOnceInFiveSecondsOfGameTime) {
    LoadRace();
    Frames(1);
    engine->SetTimeScale(0.5f);  // the cooldown runs on game time: 10 s of real time here
    Node* lap = Zone("FinishOrLapTrigger", "LapTrigger");
    // Loading has already used some game time, so the cooldown is measured from here and not from
    // 0.
    const double t0 = engine->time();

    Enter(lap);
    EXPECT_EQ(parts.manager->_lapCounter, 2);
    RunUntilGameTime(t0 + 4.9);
    // This refused pass must not restart the cooldown. If it did, the trigger would stay blocked
    // until 9.9 s and the pass at 5.05 s would fail.
    Enter(lap);
    EXPECT_EQ(parts.manager->_lapCounter, 2);
    EXPECT_TRUE(pp.player->triggerOnceInAWhile);

    RunUntilGameTime(t0 + 5.05);
    EXPECT_FALSE(pp.player->triggerOnceInAWhile);
    Enter(lap);
    EXPECT_EQ(parts.manager->_lapCounter, 3);
    // 5.05 s of game time at half speed take 10.1 s of real time.
    EXPECT_GT(engine->unscaledTime(), 10.0);  // real time ran twice as long
}

TEST_F(PlayerTriggers, TheCarsShapeDrivingThroughTheLapTriggerCountsThroughThePhysicsWorld) {
    LoadRace();
    Frames(1);
    Node* lap = Zone("FinishOrLapTrigger", "LapTrigger", {0, 0.5f, 40});
    // 40 units beyond the trigger, well clear of it. The car has to leave the zone before it can
    // enter it again.
    const Vec3 away{0, 0.5f, 80};

    pp.car->SetPosition(lap->position());
    // Placing the car reports nothing by itself; the frames give the physics world time to notice
    // the overlap.
    Frames(3);
    EXPECT_EQ(parts.manager->_lapCounter, 2);
    pp.car->SetPosition(away);
    Frames(3);
    pp.car->SetPosition(lap->position());  // back within the cooldown
    Frames(3);
    EXPECT_EQ(parts.manager->_lapCounter, 2);

    pp.car->SetPosition(away);
    // The frames already run since the first pass come on top of these 5 s, so the cooldown is
    // over.
    RunFor(5.0);
    pp.car->SetPosition(lap->position());
    Frames(3);
    EXPECT_EQ(parts.manager->_lapCounter, 3);
}

TEST_F(PlayerTriggers, FinishingThirdStampsPlaceRecordAndStopwatchTimeOnce) {
    LoadRace();
    Frames(1);
    MyGlobalValues::positionStatus = 2;  // two computer cars finished before
    pp.stopwatch->levelTime = 95;
    Node* finish = Zone("FinishLine", "Finish");
    LogCapture log;

    Enter(finish);
    EXPECT_EQ(MyGlobalValues::positionStatus, 3);
    EXPECT_TRUE(MyGlobalValues::isRaceFinish);
    EXPECT_TRUE(pp.player->collideWithFinishLineOnce);
    EXPECT_EQ(pp.player->playerInfo.playerTime, 95);
    EXPECT_EQ(MyGlobalValues::playerInfo.playerName, "Ada");
    EXPECT_EQ(MyGlobalValues::playerInfo.playerCarName, "Dune Runner");
    EXPECT_EQ(MyGlobalValues::playerInfo.playerTime, 95);
    EXPECT_EQ(log.Count("Finish"), 1u);

    // A different time and a repeated entry: if the finish were handled twice, the place would
    // become 4 and the time 120.
    pp.stopwatch->levelTime = 120;
    Enter(finish);  // the race is over: ignored
    EXPECT_EQ(MyGlobalValues::positionStatus, 3);
    EXPECT_EQ(MyGlobalValues::playerInfo.playerTime, 95);
    // Waits until the race has moved on to the game-over scene, which must be loaded only once
    // despite the two entries.
    RunFor(2.1);
    EXPECT_EQ(gameoverLoads, 1);
}

// The cases cover a faster, an equal and a slower finish, and one with no record. In the last, 300
// has to be stored as it is; taking the missing record as 0 would make it unbeatable.
TEST_F(PlayerTriggers, BestTimeKeepsTheLowestFinish) {
    struct Case {
        bool stored;
        int storedTime, finish, want;
    } cases[] = {
        {true, 95, 90, 90},
        {true, 95, 95, 95},
        {true, 95, 100, 95},
        {false, 0, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + (c.stored ? std::to_string(c.storedTime) : std::string("none")) +
                     ", finish " + std::to_string(c.finish));
        FreshPlayer();
        // Has to follow FreshPlayer, which starts from fresh state, and come before the finish
        // that compares against it.
        if (c.stored) SettingsStore::Current().SetInt(Keys::BestTime, c.storedTime);
        LoadRace();
        Frames(1);
        pp.stopwatch->levelTime = c.finish;
        Enter(Zone("FinishLine"));
        EXPECT_TRUE(SettingsStore::Current().HasKey(Keys::BestTime));
        EXPECT_EQ(SettingsStore::Current().GetInt(Keys::BestTime), c.want);
        TearDown();
    }
}

TEST_F(PlayerTriggers, WithoutAStopwatchTheFinishCountsButNoTimeIsRecorded) {
    // A record to protect: without a stopwatch there is no valid time, so 200 must survive the
    // finish.
    SettingsStore::Current().SetInt(Keys::BestTime, 200);
    LoadRace();
    Frames(1);
    Engine::Destroy(pp.stopwatch->node());
    LogCapture log;
    Enter(Zone("FinishLine"));
    EXPECT_EQ(MyGlobalValues::positionStatus, 1);
    EXPECT_TRUE(MyGlobalValues::isRaceFinish);
    EXPECT_EQ(MyGlobalValues::playerInfo.playerName, "Ada");
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::BestTime), 200);
    EXPECT_EQ(log.Count("no race stopwatch"), 1u);
}

TEST_F(PlayerTriggers, ARespawnZoneBecomesTheRespawnPointOfCarAndManager) {
    LoadRace();
    Frames(1);
    Node* first = Zone("RespawnZone", "Respawn1", {0, 0, 50});
    Node* second = Zone("RespawnZone", "Respawn2", {0, 0, 90});
    // Even a factor of 0 marks the drift buttons as pressed, which gives the zone something to
    // reset.
    pp.player->PlayerDriftFactor(0);
    ASSERT_TRUE(pp.player->isDriftBtnsPressed);

    Enter(first);
    EXPECT_EQ(pp.player->lastSpawnPointTrans.get(), first);
    EXPECT_EQ(parts.manager->_respawnZone.get(), first);
    EXPECT_FALSE(pp.player->isDriftBtnsPressed);
    // Drift markers carry the same RespawnZone tag, so the tag alone must not switch the drift on.
    EXPECT_FALSE(pp.player->isDriftZone);  // a plain zone is no drift marker
    Enter(second);
    EXPECT_EQ(pp.player->lastSpawnPointTrans.get(), second);
    EXPECT_EQ(parts.manager->_respawnZone.get(), second);
}

TEST_F(PlayerTriggers, AnActionZoneShowsOneOfItsCamerasChosenAtRandom) {
    std::set<std::string> shown;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        // A new race for each seed, so no camera or slow motion carries over from the one before.
        FreshPlayer();
        Random::Seed(seed);
        LoadRace();
        Frames(1);
        Node* zone = Zone("ActionCam", "ActionZone");
        // All start hidden, so the one found active afterwards is the one the zone chose.
        for (int i = 0; i < 3; ++i) zone->CreateChild("Cam" + std::to_string(i))->SetActive(false);

        Enter(zone);
        Frames(1);
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
        int active = 0;
        for (int i = 0; i < 3; ++i)
            if (zone->GetChild(i)->activeSelf()) {
                ++active;
                shown.insert(zone->GetChild(i)->name());
            }
        EXPECT_EQ(active, 1);
        TearDown();
    }
    // One camera per entry, but all three over the 30 seeds, which a fixed choice could not give.
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(PlayerTriggers, AnActionZoneWithoutCamerasOnlyWarns) {
    LoadRace();
    Frames(1);
    LogCapture log;
    Enter(Zone("ActionCam", "EmptyActionZone"));
    Frames(1);
    // Slow motion must not start without a camera to show, so the time scale stays at 1.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(log.Count("'EmptyActionZone' has no cameras"), 1u);
}

TEST_F(PlayerTriggers, NothingCountsOnceTheRaceIsOver) {
    LoadRace();
    Frames(1);
    Node* zone = Zone("ActionCam", "ActionZone");
    // With a camera the zone would work during a race, so its silence below is due to the finished
    // race alone.
    zone->CreateChild("Cam")->SetActive(false);
    Node* respawn = Zone("RespawnZone");
    // Set directly, without crossing the finish line, so the place is still 0 and
    // collideWithFinishLineOnce still false when the zones are entered.
    MyGlobalValues::isRaceFinish = true;  // time-up, say

    Enter(Zone("FinishOrLapTrigger"));
    Enter(Zone("FinishLine"));
    Enter(respawn);
    Enter(zone);
    Frames(1);
    EXPECT_EQ(parts.manager->_lapCounter, 1);
    EXPECT_EQ(MyGlobalValues::positionStatus, 0);
    EXPECT_FALSE(pp.player->collideWithFinishLineOnce);
    EXPECT_FALSE(pp.player->lastSpawnPointTrans);
    EXPECT_FALSE(parts.manager->_respawnZone);
    EXPECT_FALSE(zone->GetChild(0)->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace racetest
