// Sequences (timelines of action lists) and keyframe animations, on game and real time.
#include "platform/ui/sequence.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/ui/keyframe_animation.h"
#include "ui_fixture.h"

using namespace platform;
using uitest::Call;
using uitest::Probe;

namespace {

// Seconds per frame: ten frames are one second of real time, and one second of game time at time
// scale 1.
constexpr float kFrame = 0.1f;

// The steps report through the probe node "P" made by the base fixture, so what a sequence ran,
// and in which order, is read from the probe's list of calls.
struct Timeline : uitest::UiFixture {
    Sequence* seq = nullptr;
    // A detached countdown: 3, 2, 1, GO at 0, 1, 2, 3 s (listed out of order).
    void Build(bool realTime) {
        // The node is filled in before it joins the scene, so the sequence has its clock, times
        // and steps by the time it can start.
        auto n = Node::Create("Countdown");
        seq = n->AddComponent<Sequence>();
        seq->useRealTime = realTime;
        // Entry i of times belongs to entry i of steps: steps[0] runs at 2 s, steps[1] at 0 s,
        // steps[2] at 3 s and steps[3] at 1 s.
        seq->times = {2, 0, 3, 1};
        seq->steps.resize(4);
        seq->steps[0].actions = {Call("/P", "Note", std::string("1"))};
        seq->steps[1].actions = {Call("/P", "Note", std::string("3"))};
        seq->steps[2].actions = {Call("/P", "Note", std::string("GO"))};
        seq->steps[3].actions = {Call("/P", "Note", std::string("2"))};
        // Ownership moves to the scene and n is empty afterwards; seq stays usable until its node
        // is destroyed.
        engine.activeScene()->AddRoot(std::move(n));
    }
    // Joins the noted words with spaces. Each entry loses the 7 characters of "P.Note(" and the
    // closing bracket: "P.Note(GO)" has 10 characters, so 2 are kept from position 7. It is meant
    // for Note calls on P only; a shorter entry such as "P.Hit" would make substr throw.
    std::string Said() {
        std::string s;
        for (auto& c : Probe::Calls())
            s += (s.empty() ? "" : " ") + c.substr(7, c.size() - 8);  // "P.Note(x)"
        return s;
    }
};

TEST_F(Timeline, StepsRunOnceInTimeOrderOnGameTime) {
    Build(false);
    engine.Frame(kFrame);
    EXPECT_EQ(Said(), "3");  // the 0 s step runs in the first frame
    engine.Run(8, kFrame);   // 0.9 s after it started
    EXPECT_EQ(Said(), "3");
    engine.Frame(kFrame);
    EXPECT_EQ(Said(), "3 2");
    // This brings the clock to 3.5 s, past the last step at 3 s, so the sequence has ended by
    // itself.
    engine.Run(25, kFrame);
    EXPECT_EQ(Said(), "3 2 1 GO");
    EXPECT_FALSE(seq->isPlaying());
    EXPECT_EQ(seq->stepsRun(), 4);
}

TEST_F(Timeline, GameTimeStopsWhilePausedRealTimeRunsOn) {
    for (bool real : {false, true}) {
        SCOPED_TRACE(real ? "real time" : "game time");
        // The second pass would otherwise start with the first pass's calls and its time scale of
        // 0.5.
        Probe::Calls().clear();
        engine.SetTimeScale(1);
        Build(real);
        engine.Frame(kFrame);
        engine.SetTimeScale(0);
        engine.Run(40, kFrame);  // 4 s paused
        EXPECT_EQ(Said(), real ? "3 2 1 GO" : "3");
        // Twenty frames at half speed add 1 s to the 0.1 s played before the pause. At 1.1 s the
        // step at 1 s has run and the one at 2 s has not.
        engine.SetTimeScale(0.5f);
        engine.Run(20, kFrame);  // 1 s of game time
        EXPECT_EQ(Said(), real ? "3 2 1 GO" : "3 2");
        // The old sequence must be gone before the next pass builds its own, or both would write
        // to the same list of calls.
        Engine::Destroy(seq->node());
        engine.Frame(kFrame);
    }
}

TEST_F(Timeline, ReEnablingStartsOverAndDisablingStops) {
    Build(false);
    engine.Run(12, kFrame);  // "3 2"
    seq->SetEnabled(false);
    engine.Run(30, kFrame);
    EXPECT_EQ(Said(), "3 2");
    seq->SetEnabled(true);
    // 3.5 s is enough for a whole run. The words start again from "3", where a resumed sequence
    // would have gone on with "1".
    engine.Run(35, kFrame);
    EXPECT_EQ(Said(), "3 2 3 2 1 GO");
    Probe::Calls().clear();
    // The sequence is still enabled here, so this covers a restart by Play alone, without
    // switching it off and on.
    seq->Play();  // starts over when it has finished, too
    engine.Frame(kFrame);
    EXPECT_EQ(Said(), "3");
}

TEST_F(Timeline, AStepThatStopsOrRestartsItsSequenceEndsThatRun) {
    Build(false);
    // The new action comes after the Note in the same step, so "2" is still said before the
    // sequence switches itself off; "1" and "GO" are never reached.
    seq->steps[3].actions.push_back(Action{"", "UI.Sequence", "enabled", false});  // the 1 s step
    engine.Run(40, kFrame);
    EXPECT_EQ(Said(), "3 2");
    EXPECT_FALSE(seq->isPlaying());

    Probe::Calls().clear();
    // Only the switching-off action is replaced; the Note before it stays.
    seq->steps[3].actions.back() = Action{"", "UI.Sequence", "Play", {}};
    seq->SetEnabled(true);
    // Each run says "3" at once and "2" a second later, then starts over. Restarts at about 1 s
    // and 2 s therefore give two full pairs and a third "3".
    engine.Run(25, kFrame);  // 2.5 s: restarted at 1 s, so at 1.5 s into the second run
    EXPECT_EQ(Said(), "3 2 3 2 3");
}

TEST_F(Timeline, CodeHooksRunAfterEachStepsActions) {
    auto n = Node::Create("Seq");
    auto* s = n->AddComponent<Sequence>();
    std::vector<std::string> order;
    ActionList hit;
    hit.actions = {Call("/P", "Hit")};
    // The hook notes how many calls the probe has at that moment. "hook@1" means the step's Hit
    // was already made; a hook run before the actions would give "hook@0".
    s->AddStep(0.5f, hit, [&] { order.push_back("hook@" + std::to_string(Probe::Calls().size())); });
    // Added second but due first, so the expected order also shows that steps run by time and not
    // by the order they were added.
    s->AddStep(0.2f, {}, [&] { order.push_back("early"); });
    engine.activeScene()->AddRoot(std::move(n));
    engine.Run(10, kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "hook@1"}));
}

TEST_F(Timeline, MismatchedListsAreLoggedAndRunWhatTheyCan) {
    // The capture has to exist before the sequence starts, or the message would be missed.
    LogCapture log;
    auto n = Node::Create("Seq");
    auto* s = n->AddComponent<Sequence>();
    // The time at 1 s has no action list to go with it. The step at 0 s must still run, and the
    // sequence must still come to an end.
    s->times = {0, 1};
    s->steps.resize(1);
    s->steps[0].actions = {Call("/P", "Hit")};
    engine.activeScene()->AddRoot(std::move(n));
    engine.Run(20, kFrame);
    EXPECT_TRUE(log.Contains("2 times but 1 action lists"));
    EXPECT_EQ(Probe::Calls(), std::vector<std::string>{"P.Hit"});
    EXPECT_FALSE(s->isPlaying());
}

struct Keyframes : uitest::UiFixture {
    KeyframeAnimation* anim = nullptr;
    Node* hurdle = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        auto n = Node::Create("Hurdle");
        anim = n->AddComponent<KeyframeAnimation>();
        // Switched off before it joins the scene, so each test can change the keys first and
        // choose when playing starts.
        anim->SetEnabled(false);
        anim->times = {0, 1, 2};
        anim->positions = {{0, 0, 0}, {0, 2, 0}, {4, 2, 0}};
        anim->rotations = {{0, 0, 0}, {0, 180, 0}, {0, 360, 0}};
        hurdle = engine.activeScene()->AddRoot(std::move(n));
    }
};

// At 0.5 s the node is halfway between the first two keys, at (0, 1, 0) and 90 degrees. At 1.5 s
// it is halfway between the last two, at (2, 2, 0) and 270 degrees.
TEST_F(Keyframes, PlaysWhenEnabledInterpolatesAndHoldsTheEnd) {
    engine.Run(5, kFrame);
    EXPECT_EQ(hurdle->localPosition(), Vec3(0, 0, 0));  // off: nothing moves
    anim->SetEnabled(true);
    engine.Run(5, kFrame);
    EXPECT_LT(glm::length(hurdle->localPosition() - Vec3(0, 1, 0)), 1e-4f);
    EXPECT_NEAR(hurdle->localEulerAngles().y, 90, 1e-2f);
    engine.Run(10, kFrame);  // 1.5 s
    EXPECT_LT(glm::length(hurdle->localPosition() - Vec3(2, 2, 0)), 1e-4f);
    EXPECT_NEAR(hurdle->localEulerAngles().y, 270, 1e-2f);  // angles, not the short way round
    // The clock passes the last key at 2 s, and the node must keep that key's position instead of
    // returning to the first.
    engine.Run(20, kFrame);
    EXPECT_LT(glm::length(hurdle->localPosition() - Vec3(4, 2, 0)), 1e-4f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(hurdle->localScale(), Vec3(1, 1, 1));  // no scale keys: left alone
}

TEST_F(Keyframes, LoopsAndRealTimeAndRestart) {
    anim->loop = true;
    anim->useRealTime = true;
    anim->SetEnabled(true);
    engine.SetTimeScale(0);  // paused game: real time still plays it
    // The keys span 2 s, so 2.5 s wraps round to 0.5 s, halfway from (0, 0, 0) to (0, 2, 0).
    engine.Run(25, kFrame);  // 2.5 s: half a second into the second loop
    EXPECT_LT(glm::length(hurdle->localPosition() - Vec3(0, 1, 0)), 1e-3f);
    EXPECT_TRUE(anim->isPlaying());
    anim->SetEnabled(false);
    anim->SetEnabled(true);  // starts over at the first key
    // No frame has run since the animation was enabled, so enabling it must itself place the node
    // on the first key.
    EXPECT_EQ(hurdle->localPosition(), Vec3(0, 0, 0));
}

TEST_F(Keyframes, KeysWithTheWrongCountAreNotAnimated) {
    LogCapture log;
    // One scale for three times can't be matched up. The value differs from the node's scale of 1,
    // so it would show if it were applied, while the positions, whose count is right, still play
    // to the end.
    anim->scales = {{2, 2, 2}};
    anim->SetEnabled(true);
    engine.Run(20, kFrame);
    EXPECT_TRUE(log.Contains("1 scales for 3 times"));
    EXPECT_EQ(hurdle->localScale(), Vec3(1, 1, 1));
    EXPECT_LT(glm::length(hurdle->localPosition() - Vec3(4, 2, 0)), 1e-4f);
}

// Sorted by time these are the fixture's own position keys. Sample is called directly on a
// disabled animation, with no frame run: 0.5 s lies halfway between the first two keys, and times
// before the first or after the last key give that end key.
TEST_F(Keyframes, SamplesOutOfOrderKeys) {
    anim->times = {2, 0, 1};
    anim->positions = {{4, 2, 0}, {0, 0, 0}, {0, 2, 0}};
    anim->rotations.clear();
    anim->Sample(0.5f);
    EXPECT_LT(glm::length(hurdle->localPosition() - Vec3(0, 1, 0)), 1e-4f);
    anim->Sample(-1);
    EXPECT_EQ(hurdle->localPosition(), Vec3(0, 0, 0));
    anim->Sample(9);
    EXPECT_EQ(hurdle->localPosition(), Vec3(4, 2, 0));
}

}  // namespace
