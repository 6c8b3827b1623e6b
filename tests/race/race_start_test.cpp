// The preparation panel, the race start after the countdown and the auto-race preference.
#include <set>

#include "platform/tween/tween.h"
#include "race_fixture.h"
#include "state/StoredKeys.h"

namespace racetest {
namespace {

// Listens to the race-started event while enabled, as the timers and opponents do.
class StartListener : public Behaviour {
public:
    // Counts how often the event reached this listener, so a repeated raise shows up as well as a
    // missing one.
    int calls = 0;
    void OnEnable() override {
        // The event is static and outlives any one scene, while the callback captures this. The
        // same pointer is the key for Remove, so the two calls must stay paired or the event would
        // call into a destroyed listener.
        GameManager::isRaceStart.Add(this, [this] { ++calls; });
    }
    void OnDisable() override { GameManager::isRaceStart.Remove(this); }
};

using PreparationPanel = RaceTest;

TEST_F(PreparationPanel, ShowsAnObjectiveAndCoversTheLevelForFourSecondsOfRealTime) {
    MyGlobalValues::isFromLvlSelection = true;
    LoadRace();
    // With game time stopped, only a real-time clock can take the loading panel away. The two
    // waits below end shortly before and shortly after four seconds.
    engine->SetTimeScale(0);  // real time runs on
    EXPECT_TRUE(parts.panel->activeSelf());
    EXPECT_TRUE(parts.objective->activeSelf());
    const auto& lines = parts.prep->objectivesStr;
    EXPECT_NE(std::find(lines.begin(), lines.end(), parts.objectiveLabel->text), lines.end());
    EXPECT_FALSE(MyGlobalValues::isFromLvlSelection);
    // BuildRace never sets loadingPanel, so a match here means the panel found the node itself.
    EXPECT_EQ(parts.prep->loadingPanel.get(), parts.loading);
    EXPECT_TRUE(parts.loading->activeSelf());
    RunFor(3.95);
    EXPECT_TRUE(parts.loading->activeSelf());
    RunFor(0.1);
    EXPECT_FALSE(parts.loading->activeSelf());
    EXPECT_TRUE(parts.objective->activeSelf());
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(PreparationPanel, EveryObjectiveLineCanBeChosen) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        Fresh();
        // Fresh seeds the generator with 7, so the loop's seed must be set after it, and before
        // LoadRace, during which the line is chosen. If the choice is even, 24 draws miss a given
        // line with a chance of about 0.00006, and fixed seeds make the outcome repeatable.
        Random::Seed(seed);
        LoadRace();
        seen.insert(parts.objectiveLabel->text);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PreparationPanel, ABrokenPanelQuitsWithItsMessage) {
    // In the last case the loading panel stands in for the objective node: it exists but has no
    // children, so the label look-up fails later than in the case with a null node.
    struct Case {
        const char* name;
        std::function<void(RaceParts&)> edit;
        const char* message;
    } cases[] = {
        {"no objectives", [](RaceParts& p) { p.prep->objectivesStr.clear(); }, "objectivesStr is empty"},
        {"no objective node", [](RaceParts& p) { p.prep->objectiveText = nullptr; },
         "objectiveText is not set"},
        {"no label", [](RaceParts& p) { p.prep->objectiveText = p.loading; },
         "objectiveText 'LoadingPanel' has no text label on its first child"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Set after Fresh, which resets the options, and before LoadRace, which runs the edit
        // while building the scene.
        options.edit = c.edit;
        LogCapture log;
        LoadRace();
        // Ten frames give a repeated report the chance to show; the counts below allow a single
        // error for the whole run.
        Frames(10);
        EXPECT_TRUE(Application::quitRequested());
        EXPECT_EQ(log.Count("Error: "), 1u);
        EXPECT_EQ(log.Count(c.message), 1u);
    }
}

using RaceStart = RaceTest;

TEST_F(RaceStart, RaisesOnceToEnabledListenersThenReleasesTheCarAndShowsControlsInRealTime) {
    StartListener* on = nullptr;
    StartListener* off = nullptr;
    options.edit = [&](RaceParts& p) {
        on = p.root->CreateChild("On")->AddComponent<StartListener>();
        off = p.root->CreateChild("Off")->AddComponent<StartListener>();
    };
    LoadRace();
    Frames(1);
    // This listener subscribed when the scene loaded and leaves the event only now, so its zero
    // calls below test the removal and not just a listener that never joined.
    off->node()->SetActive(false);
    // Measured in game time at this scale, a wait of half a second would last five real seconds
    // and the checks below would fail.
    engine->SetTimeScale(0.1f);  // an action view is running: the start is not stretched
    VehicleController* controller = parts.controllers[0];
    RigidBody* body = parts.bodies[0];

    parts.manager->StartGame();
    // The car is released about half a second after StartGame; this wait and the next one end on
    // either side of that moment.
    RunFor(0.48);
    EXPECT_EQ(on->calls, 0);
    EXPECT_FALSE(controller->fullThrottle);
    EXPECT_EQ(body->constraints, kFreezeAll);
    RunFor(0.04);
    EXPECT_EQ(on->calls, 1);
    EXPECT_EQ(off->calls, 0);
    EXPECT_TRUE(controller->fullThrottle);
    EXPECT_FALSE(parts.gasBtn->activeSelf());
    EXPECT_EQ(body->constraints, kFreezeNone);
    EXPECT_GT(Tweens::CountOn(parts.camNode), 0);  // the camera shakes
    EXPECT_FALSE(parts.controls->enabled());

    RunFor(1.94);  // 2.48 s after StartGame
    EXPECT_FALSE(parts.controls->enabled());
    EXPECT_FALSE(parts.uiBtns->enabled());
    // The controls appear about two seconds after the release, so they must still be off before
    // this short step and on after it.
    RunFor(0.04);
    EXPECT_TRUE(parts.controls->enabled());
    EXPECT_TRUE(parts.uiBtns->enabled());

    // The shake began at about 0.5 s and so ends at about 3.5 s; this wait goes a little beyond
    // that. BuildRace leaves the camera at its rig's origin, which is why the rest position is
    // zero.
    RunFor(1.1);  // the 3 s shake is over and the camera is back in place
    EXPECT_EQ(Tweens::CountOn(parts.camNode), 0);
    EXPECT_NEAR(glm::length(parts.camNode->localPosition()), 0.0f, 1e-5f);
    EXPECT_EQ(on->calls, 1);
}

TEST_F(RaceStart, WithoutAVehicleControllerEverythingElseStillHappens) {
    options.controllers = false;
    LoadRace();
    Frames(1);
    parts.manager->StartGame();
    // Long enough to pass both the release at about 0.5 s and the controls at about 2.5 s.
    RunFor(2.6);
    EXPECT_EQ(parts.manager->GetPlayerController(), nullptr);
    EXPECT_FALSE(parts.gasBtn->activeSelf());
    EXPECT_EQ(parts.bodies[0]->constraints, kFreezeNone);
    EXPECT_TRUE(parts.controls->enabled());
}

using AutoRace = RaceTest;

TEST_F(AutoRace, StoredOffWithCountdownEndingAtSixSeconds) {
    SettingsStore::Current().SetInt(Keys::isAutoRace, 0);
    LoadRace();
    Frames(1);
    // Taken after the first frame, so the times below count from a race whose set-up has run.
    const double t0 = engine->time();
    VehicleController* controller = parts.controllers[0];
    // StartGame at 6 s puts the release at about 6.5 s. The samples at 6.45 and 6.55 s enclose it
    // with some three frames on either side, and those at 9.95 and 10.05 s do the same for the
    // ten-second mark.
    RunUntilGameTime(t0 + 6.0);
    parts.manager->StartGame();
    RunUntilGameTime(t0 + 6.45);
    EXPECT_FALSE(controller->fullThrottle);
    EXPECT_TRUE(parts.gasBtn->activeSelf());
    RunUntilGameTime(t0 + 6.55);
    EXPECT_TRUE(controller->fullThrottle);  // the start always begins on full throttle
    EXPECT_FALSE(parts.gasBtn->activeSelf());
    RunUntilGameTime(t0 + 9.95);
    EXPECT_TRUE(controller->fullThrottle);
    RunUntilGameTime(t0 + 10.05);  // the stored preference takes over
    EXPECT_FALSE(controller->fullThrottle);
    EXPECT_TRUE(parts.gasBtn->activeSelf());
    EXPECT_FALSE(parts.marker->activeSelf());
}

TEST_F(AutoRace, StoredOffWithCountdownEndingAfterTheTenSecondMark) {
    SettingsStore::Current().SetInt(Keys::isAutoRace, 0);
    // The button starts hidden, so seeing it at the ten-second mark shows that the stored
    // preference turned it on.
    options.edit = [](RaceParts& p) { p.gasBtn->SetActive(false); };
    LoadRace();
    Frames(1);
    const double t0 = engine->time();
    VehicleController* controller = parts.controllers[0];
    RunUntilGameTime(t0 + 10.05);
    EXPECT_TRUE(parts.gasBtn->activeSelf());  // shown before the start
    EXPECT_FALSE(controller->fullThrottle);
    // The release at about 12.5 s now comes after the preference was applied. Nothing applies it
    // again, so full throttle stays on although the stored value is 0.
    RunUntilGameTime(t0 + 12.0);
    parts.manager->StartGame();
    RunUntilGameTime(t0 + 12.55);
    EXPECT_FALSE(parts.gasBtn->activeSelf());  // hidden again at the start
    EXPECT_TRUE(controller->fullThrottle);
    RunUntilGameTime(t0 + 40.0);
    EXPECT_TRUE(controller->fullThrottle);  // until the player toggles auto-race
    EXPECT_FALSE(parts.gasBtn->activeSelf());
}

TEST_F(AutoRace, ToggleFlipsWithinAMillisecondOfGameTimeAndWaitsWhilePaused) {
    SettingsStore::Current().SetInt(Keys::isAutoRace, 1);
    LoadRace();
    Frames(1);
    VehicleController* controller = parts.controllers[0];

    parts.manager->HandleAutoRace(false);
    // One frame is about 15.6 ms of game time, more than the short delay before the toggle takes
    // effect.
    Frames(1);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isAutoRace), 0);
    EXPECT_FALSE(parts.marker->activeSelf());
    EXPECT_FALSE(controller->fullThrottle);
    EXPECT_TRUE(parts.gasBtn->activeSelf());

    engine->SetTimeScale(0);
    parts.manager->HandleAutoRace(false);
    // Two real seconds pass but no game time, so the requested toggle stays pending; the single
    // frame at normal scale further down completes it.
    RunFor(2.0);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isAutoRace), 0);
    EXPECT_TRUE(parts.gasBtn->activeSelf());
    engine->SetTimeScale(1);
    Frames(1);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isAutoRace), 1);
    EXPECT_TRUE(parts.marker->activeSelf());
    EXPECT_TRUE(controller->fullThrottle);
    EXPECT_FALSE(parts.gasBtn->activeSelf());

    // Any stored value other than 1 counts as off and toggles to on.
    SettingsStore::Current().SetInt(Keys::isAutoRace, 7);
    parts.manager->HandleAutoRace(false);
    Frames(1);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isAutoRace), 1);
}

TEST_F(AutoRace, FirstRaceEverRunsWithAutoRaceOn) {
    // Guards the premise: the in-memory store made by Fresh must hold no value for this key, or
    // the test would not cover the default.
    ASSERT_FALSE(SettingsStore::Current().HasKey(Keys::isAutoRace));
    LoadRace();
    Frames(1);
    const double t0 = engine->time();
    RunUntilGameTime(t0 + 9.9);
    EXPECT_FALSE(parts.marker->activeSelf());
    // StartGame is never called here, so full throttle can only come from the preference applied
    // at ten seconds. The default is also written to the store as 1, so later races find a value.
    RunUntilGameTime(t0 + 10.05);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isAutoRace), 1);
    EXPECT_TRUE(parts.marker->activeSelf());
    EXPECT_TRUE(parts.controllers[0]->fullThrottle);
    EXPECT_FALSE(parts.gasBtn->activeSelf());
}

}  // namespace
}  // namespace racetest
