// Tweens: values over time, easing, loops, delays, real versus game time, and their end
// with their node.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {

// Seconds per frame, so ten frames make one second. The value is not exact in binary and its sums
// drift slightly, which is why the checks allow a tolerance.
constexpr float kFrame = 0.1f;

TEST(Tween, LocalMoveReachesTargetAndCompletesOnce) {
    Engine engine;
    Node* n = engine.CreateNode("N");
    int done = 0;
    Tweens::LocalMove(n, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
    engine.Run(5, kFrame);
    EXPECT_NEAR(n->localPosition().x, 5.0f, 1e-3);
    // This goes half a second past the end, so an overshoot or a second completion call would
    // show.
    engine.Run(10, kFrame);
    EXPECT_NEAR(n->localPosition().x, 10.0f, 1e-4);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Tweens::CountOn(n), 0);
}

// Each curve must start at 0 and end at 1, even those that leave that range on the way. At the
// halfway point an "in" curve is still behind linear (a square gives 0.25) and an "out" curve is
// ahead of it.
TEST(Tween, EasingEndsAndShape) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                   Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InBack, Ease::OutBack,
                   Ease::OutBounce}) {
        EXPECT_NEAR(ApplyEase(e, 0), 0, 1e-5);
        EXPECT_NEAR(ApplyEase(e, 1), 1, 1e-5);
    }
    EXPECT_LT(ApplyEase(Ease::InQuad, 0.5f), 0.5f);
    EXPECT_GT(ApplyEase(Ease::OutQuad, 0.5f), 0.5f);
    EXPECT_LT(ApplyEase(Ease::InBack, 0.2f), 0.0f);  // backs off before going
}

TEST(Tween, RealTimeRunsAtTimeScaleZeroGameTimeStops) {
    Engine engine;
    engine.SetTimeScale(0);
    float game = 0, real = 0;
    Tweens::Float(0, 1, 1.0f, [&](float v) { game = v; }).SetEase(Ease::Linear);
    Tweens::Float(0, 1, 1.0f, [&](float v) { real = v; }).SetEase(Ease::Linear).SetRealTime();
    engine.Run(5, kFrame);
    EXPECT_NEAR(real, 0.5f, 1e-3);
    EXPECT_NEAR(game, 0.0f, 1e-6);
    // The real-time tween has already used half its second, so five more frames finish it, while
    // the game-time one is only now starting to move and gets to 0.5.
    engine.SetTimeScale(1);
    engine.Run(5, kFrame);
    EXPECT_NEAR(real, 1.0f, 1e-6);
    EXPECT_NEAR(game, 0.5f, 1e-3);
}

// Two of the four frames after the delay cover half the way from 2 to 4, giving 3. Had the start
// value been taken when the tween was made, the result would be halfway from 0 to 4, which is 2.
TEST(Tween, DelayCapturesStartValueWhenItEnds) {
    Engine engine;
    Node* n = engine.CreateNode("N");
    Tweens::LocalMove(n, {0, 4, 0}, 0.4f).SetEase(Ease::Linear).SetDelay(0.5f);
    engine.Run(3, kFrame);
    n->SetLocalPosition({0, 2, 0});  // moved by code during the delay
    engine.Run(2, kFrame);           // delay over: starts from 2
    engine.Run(2, kFrame);
    EXPECT_NEAR(n->localPosition().y, 3.0f, 1e-3);
}

TEST(Tween, ScaleYoyoLoopsAndIncrementalRotation) {
    Engine engine;
    Node* n = engine.CreateNode("N");
    // Each loop lasts five frames and yoyo reverses every second one, so an even count finishes at
    // the starting scale.
    Tweens::ScaleTo(n, {2, 2, 2}, 0.5f).SetEase(Ease::Linear).SetLoops(4, LoopType::Yoyo);
    engine.Run(5, kFrame);  // end of loop 1: at 2
    EXPECT_NEAR(n->localScale().x, 2.0f, 1e-3);
    engine.Run(5, kFrame);  // back at 1
    EXPECT_NEAR(n->localScale().x, 1.0f, 1e-3);
    // Only ten of these frames are needed for the last two loops; the rest show that the scale
    // stays put and the tween is gone.
    engine.Run(20, kFrame);
    EXPECT_NEAR(n->localScale().x, 1.0f, 1e-3);  // four loops: ends where it began
    EXPECT_EQ(Tweens::CountOn(n), 0);

    Node* fan = engine.CreateNode("Fan");
    // A count of -1 never ends, so one tween is still counted at the end. Incremental loops go on
    // from where the last one stopped: 90 + 90 + 45 = 225, where restarting each loop would give
    // 45.
    Tweens::LocalRotateBy(fan, {0, 90, 0}, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    engine.Run(25, kFrame);  // 2.5 turns of 90 -> 225
    EXPECT_NEAR(fan->localEulerAngles().y, 225.0f, 0.5f);
    EXPECT_EQ(Tweens::CountOn(fan), 1);
}

// From 350 to 10 is 20 degrees through 0, so halfway is 360, read as 0. The long way round would
// be at 180.
TEST(Tween, RotateToTakesTheShortestWay) {
    Engine engine;
    Node* n = engine.CreateNode("N");
    n->SetEulerAngles({0, 350, 0});
    Tweens::RotateTo(n, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
    engine.Run(5, kFrame);
    EXPECT_NEAR(n->eulerAngles().y, 0.0f, 0.5f);  // through 0, not back through 180
}

TEST(Tween, ShakeReturnsToOriginAndStaysWithinStrength) {
    Engine engine;
    Node* n = engine.CreateNode("Cam");
    n->SetLocalPosition({1, 2, 3});
    Tweens::ShakePosition(n, 1.0f, 0.5f, 10, 90, true);
    float maxOff = 0;
    // Twelve frames run past the one-second shake, so the loop samples the offset on every frame
    // and leaves the node at rest for the last check.
    for (int i = 0; i < 12; ++i) {
        engine.Frame(kFrame);
        maxOff = std::max(maxOff, glm::length(n->localPosition() - Vec3(1, 2, 3)));
    }
    // Without this lower bound, a shake that never moved the node would pass the other checks.
    EXPECT_GT(maxOff, 0.01f);
    EXPECT_LE(maxOff, 0.5f + 1e-4f);
    EXPECT_NEAR(glm::length(n->localPosition() - Vec3(1, 2, 3)), 0.0f, 1e-5);
}

TEST(Tween, KilledWithNodeOrByCall) {
    Engine engine;
    Node* a = engine.CreateNode("A");
    Node* b = engine.CreateNode("B");
    int doneA = 0, doneB = 0;
    Tweens::LocalMove(a, {1, 0, 0}, 1.0f).OnComplete([&] { ++doneA; });
    Tween& tb = Tweens::LocalMove(b, {1, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++doneB; });
    // The id is taken while the tween is alive, because it is asked about after the kill.
    TweenId idb = tb.id();
    Engine::Destroy(a);
    engine.Run(2, kFrame);
    // Passing true finishes the tween: b jumps from about 0.2 to its target and its callback runs.
    // The result is the number of tweens killed.
    EXPECT_EQ(Tweens::Kill(b, true), 1);
    EXPECT_NEAR(b->localPosition().x, 1.0f, 1e-5);
    EXPECT_FALSE(Tweens::IsPlaying(idb));
    // Long enough for either tween to have finished by itself, so doneA staying 0 shows that
    // destroying the node dropped its tween without completing it, and doneB staying 1 that the
    // kill completed only once.
    engine.Run(20, kFrame);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1);
}

}  // namespace
