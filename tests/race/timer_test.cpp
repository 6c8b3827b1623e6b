// The countdown clock of time-limited levels.
#include "race/Timer.h"

#include "platform/audio/audio_source.h"
#include "platform/tween/tween.h"
#include "race_fixture.h"

namespace racetest {
namespace {

// Runs a race whose level has a time limit and reads the on-screen clock at chosen moments of game
// time. LoadTimedRace has to come first: it builds the clock, fills the fixture's pointers and
// records t0, from which the tests count whole-second ticks. StartAtFirstFrame then lets the count
// begin, and the tests step to a time just before or on a tick to see what that tick changed. The
// outcome is read from the text, its colour, the shake tween, the warning sound and the global
// finish flags.
class RaceTimer : public RaceTest {
protected:
    Timer* timer = nullptr;
    UiText* display = nullptr;
    AudioSource* warning = nullptr;
    double t0 = 0;  // game time of the first frame, where the timer's one-second grid begins

    // A race whose level has this time limit and a timer on screen; runs the first frame.
    void LoadTimedRace(int limit) {
        // The edit has to be in place before LoadRace, because the pointers the tests read are
        // filled only when it runs.
        options.edit = [this, limit](RaceParts& p) {
            p.levelCfg[0]->levelTimeInSec = limit;
            p.levelCfg[0]->isTimeBase = true;
            Node* n = p.root->CreateChild("Timer");
            warning = n->AddComponent<AudioSource>();
            warning->clip = "beep";
            warning->loop = true;
            warning->playOnEnable = false;
            Node* text = n->CreateChild("TimerText");
            text->SetLocalPosition({4, 5, 0});
            display = text->AddComponent<UiText>();
            display->text = "--:--";
            timer = n->AddComponent<Timer>();
            timer->timerText = display;
            timer->warningAudio = warning;
        };
        LoadRace();
        Frames(1);
        t0 = engine->time();
    }
    // The race starts at t0 + 0.5 (0.5 s after the countdown's end).
    void StartAtFirstFrame() { parts.manager->StartGame(); }
    bool Red() const { return display->color == Color(1, 0, 0, 1); }
    bool Shaking() const { return Tweens::CountOn(display->node()) > 0; }
};

TEST_F(RaceTimer, SixtySecondsCountsDownWarnsAtTenAndEndsAsTimeUp) {
    LoadTimedRace(60);
    EXPECT_EQ(timer->levelTime, 60);
    StartAtFirstFrame();
    RunUntilGameTime(t0 + 1.0);
    EXPECT_EQ(display->text, "00:59");
    // Between ticks the text holds still: 49 ticks have passed here, so 60 - 49 = 11, and the tick
    // at 50 brings 10 and the warning.
    RunUntilGameTime(t0 + 49.5);
    EXPECT_EQ(display->text, "00:11");
    EXPECT_FALSE(Red());
    EXPECT_FALSE(Shaking());
    EXPECT_FALSE(warning->IsPlaying());
    RunUntilGameTime(t0 + 50.0);
    EXPECT_EQ(display->text, "00:10");
    EXPECT_TRUE(Red());
    EXPECT_TRUE(Shaking());
    EXPECT_TRUE(warning->IsPlaying());
    RunUntilGameTime(t0 + 59.5);
    EXPECT_FALSE(MyGlobalValues::isTimeup);
    RunUntilGameTime(t0 + 60.0);
    EXPECT_EQ(display->text, "00:00");
    EXPECT_TRUE(MyGlobalValues::isTimeup);
    EXPECT_TRUE(MyGlobalValues::isRaceFinish);
    EXPECT_FALSE(warning->IsPlaying());
    EXPECT_FALSE(Shaking());
    // The shake moves the text, so stopping it must also put the text back where the content
    // placed it.
    EXPECT_NEAR(glm::distance(display->node()->localPosition(), Vec3(4, 5, 0)), 0.0f, 1e-5f);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(parts.finishCams[0]->GetChild(i)->activeSelf());
    RunFor(2.05);
    EXPECT_EQ(engine->activeSceneName(), "Gameover");
}

TEST_F(RaceTimer, EightSecondsWarnsAtTheFirstTickBeforeTheStart) {
    LoadTimedRace(8);
    RunUntilGameTime(t0 + 0.9);
    EXPECT_FALSE(Red());
    RunUntilGameTime(t0 + 1.0);
    EXPECT_TRUE(Red());
    EXPECT_TRUE(Shaking());
    EXPECT_TRUE(warning->IsPlaying());
    EXPECT_EQ(display->text, "--:--");  // not counting yet
    // StartGame is never called, so the limit stays at 8 however long the scene runs, though the
    // warning is already on.
    RunUntilGameTime(t0 + 30.0);
    EXPECT_EQ(timer->levelTime, 8);
    EXPECT_FALSE(MyGlobalValues::isTimeup);
}

TEST_F(RaceTimer, PlayerFinishStopsTheTimerAtTheNextTick) {
    LoadTimedRace(12);
    StartAtFirstFrame();
    // Two ticks take 12 to 10, which turns the warning on, so there is a running shake and sound
    // for the finish to stop.
    RunUntilGameTime(t0 + 2.0);
    EXPECT_TRUE(Shaking());
    RunUntilGameTime(t0 + 4.5);
    EXPECT_EQ(timer->levelTime, 8);
    parts.manager->FinishRace();
    RunUntilGameTime(t0 + 4.9);
    EXPECT_TRUE(Shaking());
    RunUntilGameTime(t0 + 5.0);
    EXPECT_FALSE(Shaking());
    EXPECT_FALSE(warning->IsPlaying());
    EXPECT_NEAR(glm::distance(display->node()->localPosition(), Vec3(4, 5, 0)), 0.0f, 1e-5f);
    RunUntilGameTime(t0 + 7.0);  // the hand-off has loaded "Gameover": the timer went with its scene
    EXPECT_EQ(engine->activeSceneName(), "Gameover");
    EXPECT_FALSE(MyGlobalValues::isTimeup);
}

TEST_F(RaceTimer, StopsOnceTheRaceHasFinishedWithoutTheHandOff) {
    LoadTimedRace(30);
    StartAtFirstFrame();
    RunUntilGameTime(t0 + 3.5);
    // Setting only the flag keeps the scene open, so the count must stop by itself: three ticks
    // made 30 into 27, and it stays there.
    MyGlobalValues::isRaceFinish = true;  // finished, scene still open
    RunUntilGameTime(t0 + 40.0);
    EXPECT_EQ(timer->levelTime, 27);
    EXPECT_FALSE(MyGlobalValues::isTimeup);
}

TEST_F(RaceTimer, DisplayFormat) {
    struct Case {
        int limit;
        // Each text is the limit less one tick, with minutes that run past 59: 6001 - 1 = 6000 s,
        // which is 100:00.
        const char* afterFirstTick;
    } cases[] = {{126, "02:05"}, {6001, "100:00"}, {61, "01:00"}, {11, "00:10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Fresh();
        LoadTimedRace(c.limit);
        StartAtFirstFrame();
        RunUntilGameTime(t0 + 1.0);
        EXPECT_EQ(display->text, c.afterFirstTick);
    }
}

TEST_F(RaceTimer, NoTimeLimitEndsTheRaceOnTheFirstFrame) {
    LoadTimedRace(0);
    EXPECT_TRUE(MyGlobalValues::isTimeup);
    EXPECT_TRUE(MyGlobalValues::isRaceFinish);
}

TEST_F(RaceTimer, SlowMotionSlowsTheCount) {
    LoadTimedRace(60);
    StartAtFirstFrame();
    RunUntilGameTime(t0 + 1.0);
    engine->SetTimeScale(0.5f);
    // One tick at normal speed gives 59, then two more at half speed give 57.
    RunFor(4.0);  // 2 s of game time
    EXPECT_EQ(timer->levelTime, 57);
}

}  // namespace
}  // namespace racetest
