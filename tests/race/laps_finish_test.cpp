// Lap passes, the finish, the hand-off to "Gameover" and the action views.
#include <set>

#include "platform/audio/audio_listener.h"
#include "race/ActionCam.h"
#include "race_fixture.h"

namespace racetest {
namespace {

using Laps = RaceTest;

// Each pass hides the start line, takes one lap off the level's count and moves the sign on. The
// lap marker shows while laps remain, and the finish line from zero downwards: with 3 laps the
// count runs 2, 1, 0, -1.
TEST_F(Laps, PassesSwitchTheMarkersAndCountDown) {
    struct Step {
        bool lapShown, finishShown;
        int lapsLeft;
        // The sign names the lap being entered, so it reads the number of passes plus one.
        const char* sign;
    };
    struct Case {
        int laps;
        std::vector<Step> passes;
    } cases[] = {
        {1, {{false, true, 0, "LAP 2"}}},
        {2, {{true, false, 1, "LAP 2"}, {false, true, 0, "LAP 3"}}},
        {3,
         {{true, false, 2, "LAP 2"},
          {true, false, 1, "LAP 3"},
          {false, true, 0, "LAP 4"},
          {false, true, -1, "LAP 5"}}},  // the hidden sign keeps counting after the finish shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.laps) + " laps");
        Fresh();
        MyGlobalValues::totalLaps = c.laps;
        LoadRace();
        Frames(1);
        EXPECT_TRUE(parts.startLines[0]->activeSelf());
        for (size_t i = 0; i < c.passes.size(); ++i) {
            SCOPED_TRACE("pass " + std::to_string(i + 1));
            parts.manager->ShowLapOrFinishLine();
            const Step& s = c.passes[i];
            EXPECT_FALSE(parts.startLines[0]->activeSelf());
            EXPECT_EQ(parts.lapLines[0]->activeSelf(), s.lapShown);
            EXPECT_EQ(parts.finishLines[0]->activeSelf(), s.finishShown);
            EXPECT_EQ(parts.levelCfg[0]->totalLaps, s.lapsLeft);
            EXPECT_EQ(parts.lapSigns[0]->text, s.sign);
        }
    }
}

// The chosen 3 laps are ignored and 100 are driven. After 99 passes one lap is left and both
// markers are still hidden; the hundredth brings the count to 0 and shows the finish line.
TEST_F(Laps, ModeOneNeverShowsTheLapMarkerAndFinishesAtTheHundredthPass) {
    MyGlobalValues::selectedMode = 1;
    MyGlobalValues::totalLaps = 3;
    LoadRace();
    Frames(1);
    for (int pass = 1; pass <= 99; ++pass) {
        parts.manager->ShowLapOrFinishLine();
        // A fatal check ends the test at the first wrong pass instead of repeating the failure for
        // the rest of the loop.
        ASSERT_FALSE(parts.lapLines[0]->activeSelf()) << "pass " << pass;
        ASSERT_FALSE(parts.finishLines[0]->activeSelf()) << "pass " << pass;
    }
    parts.manager->ShowLapOrFinishLine();
    EXPECT_TRUE(parts.finishLines[0]->activeSelf());
    EXPECT_EQ(parts.levelCfg[0]->totalLaps, 0);
    EXPECT_EQ(parts.lapSigns[0]->text, "LAP 101");
}

using Finish = RaceTest;

// Looks at the direct children's own flags, so an inactive parent does not lower the count.
int ActiveChildren(Node* n) {
    int active = 0;
    for (int i = 0; i < n->childCount(); ++i) active += n->GetChild(i)->activeSelf() ? 1 : 0;
    return active;
}

// The hand-off must run on real time: at scale 0.1, two seconds of game time would last twenty
// real ones. A repeated finish must neither restart the wait nor add a camera or listener.
TEST_F(Finish, PlayerFinishShowsOneCameraOnceAndLoadsGameoverTwoRealSecondsLater) {
    LoadRace();
    Frames(1);
    parts.controllers[0]->fullThrottle = true;
    engine->SetTimeScale(0.1f);  // an action view has slowed the game
    parts.manager->FinishRace();
    EXPECT_TRUE(MyGlobalValues::isRaceFinish);
    EXPECT_FALSE(parts.controllers[0]->fullThrottle);
    Node* cams = parts.finishCams[0];
    ASSERT_EQ(ActiveChildren(cams), 1);
    Node* shown = nullptr;
    for (int i = 0; i < cams->childCount(); ++i)
        if (cams->GetChild(i)->activeSelf()) shown = cams->GetChild(i);
    EXPECT_EQ(shown->GetComponents<AudioListener>().size(), 1u);

    RunFor(1.0);
    parts.manager->FinishRace();  // time-up after the finish changes nothing
    EXPECT_EQ(ActiveChildren(cams), 1);
    EXPECT_EQ(shown->GetComponents<AudioListener>().size(), 1u);

    // This makes 1.95 s since the finish, just before the hand-off, and the next 0.1 s makes 2.05
    // s. Had the second call restarted the wait, the scene would change at about 3 s.
    RunFor(0.95);
    EXPECT_EQ(engine->activeSceneName(), "Racing");
    RunFor(0.1);
    EXPECT_EQ(engine->activeSceneName(), "Gameover");
    // Long enough for a second hand-off, due about 3 s after the finish, to show up in the count.
    RunFor(3.0);
    EXPECT_EQ(gameoverLoads, 1);
}

// isTimeup has to be set before FinishRace(), which reads it to decide whether a camera is shown;
// the hand-off keeps the same two seconds.
TEST_F(Finish, TimeUpShowsNoFinishCamera) {
    LoadRace();
    Frames(1);
    MyGlobalValues::isTimeup = true;
    parts.manager->FinishRace();
    EXPECT_EQ(ActiveChildren(parts.finishCams[0]), 0);
    RunFor(2.05);
    EXPECT_EQ(engine->activeSceneName(), "Gameover");
}

// Collects the names of the cameras shown over 16 seeds; all three must turn up, so a choice that
// leaves out the first or last child fails.
TEST_F(Finish, EveryFinishCameraCanBeChosen) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        Fresh();
        options.finishCamsPerLevel = 3;
        // A fixed seed for each round makes the choices the same on every run.
        Random::Seed(seed);
        LoadRace();
        parts.manager->FinishRace();
        for (int i = 0; i < 3; ++i)
            if (parts.finishCams[0]->GetChild(i)->activeSelf())
                seen.insert(parts.finishCams[0]->GetChild(i)->name());
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Finish, NoFinishCamerasIsLoggedAndTheHandOffStillHappens) {
    options.finishCamsPerLevel = 0;
    LoadRace();
    // Starts after the load, so just the finish is captured.
    LogCapture log;
    parts.manager->FinishRace();
    EXPECT_EQ(log.Count("finishActionCam has no children"), 1u);
    RunFor(2.05);
    EXPECT_EQ(engine->activeSceneName(), "Gameover");
}

using ActionViews = RaceTest;

// The view ends 3 s after it starts, and the time scale returns at 3.5 s, both in real time. The
// checks fall at 2.95 s, 3.05 s and 3.55 s.
TEST_F(ActionViews, SlowMotionForThreeRealSecondsThenNormalHalfASecondLater) {
    Node* cam = nullptr;
    options.edit = [&](RaceParts& p) {
        cam = p.root->CreateChild("ActionCam");
        cam->SetActive(false);
    };
    LoadRace();
    Frames(1);
    parts.manager->ShowAction(cam);
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.1f);
    EXPECT_TRUE(cam->activeSelf());
    RunFor(2.95);
    EXPECT_TRUE(cam->activeSelf());
    RunFor(0.1);
    EXPECT_FALSE(cam->activeSelf());
    // The view is gone but the slow motion goes on for the remaining half second.
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.1f);
    RunFor(0.5);
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
}

// The first view ends at 3 s and sets the scale at 3.5 s; the second, begun at 1 s, ends at 4 s
// and sets it at 4.5 s. Each sets 1 and not the scale it found, since the second began at 0.1 and
// would bring the slow motion back.
TEST_F(ActionViews, OverlappingViewsEachRestoreTimeScaleOneAtTheirEnd) {
    Node* first = nullptr;
    Node* second = nullptr;
    options.edit = [&](RaceParts& p) {
        first = p.root->CreateChild("CamA");
        second = p.root->CreateChild("CamB");
        first->SetActive(false);
        second->SetActive(false);
    };
    LoadRace();
    Frames(1);
    parts.manager->ShowAction(first);
    RunFor(1.0);
    parts.manager->ShowAction(second);
    RunFor(2.6);  // 3.6 s: the first view has ended and set 1 while the second still shows
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(second->activeSelf());
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
    RunFor(1.1);  // 4.7 s: the second has ended too
    EXPECT_FALSE(second->activeSelf());
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
}

// Switching the camera on finds the player and records the world position as initPos. It then
// turns towards the car while sliding to local (0, 0, -1) in about three real seconds, and
// Disable() puts it back.
TEST_F(ActionViews, ActionCamFollowsThePlayerSlidesInRealTimeAndDisableRestores) {
    ActionCam* ac = nullptr;
    options.edit = [&](RaceParts& p) {
        Node* post = p.root->CreateChild("Post");
        post->SetLocalPosition({20, 0, 0});
        Node* cam = post->CreateChild("ActionCam");
        cam->SetLocalPosition({0, 3, 5});
        // Off before the component is added, so its enabling work waits until the race has set up
        // the player.
        cam->SetActive(false);
        ac = cam->AddComponent<ActionCam>();
        ac->isCamMove = true;
    };
    LoadRace();
    Frames(1);
    engine->SetTimeScale(0.1f);
    Node* cam = ac->node();
    cam->SetActive(true);
    EXPECT_EQ(ac->player.get(), parts.carNodes[0]);
    // The post at x 20 plus the local offset (0, 3, 5) gives the world position (20, 3, 5).
    EXPECT_NEAR(glm::distance(ac->initPos, Vec3(20, 3, 5)), 0.0f, 1e-5f);
    Frames(1);
    Vec3 toCar = glm::normalize(parts.carNodes[0]->position() - cam->position());
    // A dot product above 0.999 allows an aiming error of about 2.5 degrees.
    EXPECT_GT(glm::dot(cam->forward(), toCar), 0.999f);
    // At scale 0.1 this is about 0.3 s of game time, so a slide on game time would be far from its
    // end.
    RunFor(3.05);
    EXPECT_NEAR(glm::distance(cam->localPosition(), Vec3(0, 0, -1)), 0.0f, 1e-4f);
    ac->Disable();
    EXPECT_NEAR(glm::distance(cam->position(), Vec3(20, 3, 5)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace racetest
