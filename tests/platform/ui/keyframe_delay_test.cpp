// A keyframe animation's start delay: the node is left alone for the delay after each start (on
// the animation's own clock), then the keys play from time 0.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/keyframe_animation.h"

using namespace platform;

namespace {

constexpr float kFrame = 0.1f;

struct Fixture : ::testing::Test {
    Engine engine;
    Node* node = nullptr;
    KeyframeAnimation* anim = nullptr;

    void SetUp() override {
        SetLogEcho(false);
        node = engine.CreateNode("arrow");
        node->SetLocalPosition({7, 0, 0});  // where the content put it
        anim = node->AddComponent<KeyframeAnimation>();
        anim->SetEnabled(false);
        anim->times = {0, 1};
        anim->positions = {{0, 0, 0}, {10, 0, 0}};
    }
    void TearDown() override { SetLogEcho(true); }
    float X() const { return node->localPosition().x; }
};

TEST_F(Fixture, WaitsForItsDelayThenPlaysFromTheFirstKey) {
    anim->SetStartDelay(0.3f);
    anim->Play();
    EXPECT_TRUE(anim->isWaiting());
    EXPECT_FLOAT_EQ(X(), 7);  // untouched until the delay is over
    engine.Run(2, kFrame);    // 0.2 s
    EXPECT_TRUE(anim->isWaiting());
    EXPECT_FLOAT_EQ(X(), 7);
    engine.Run(3, kFrame);  // 0.5 s: 0.2 s into the keys
    EXPECT_FALSE(anim->isWaiting());
    EXPECT_NEAR(X(), 2, 1e-3);
    engine.Run(10, kFrame);
    EXPECT_NEAR(X(), 10, 1e-3);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(Fixture, WithoutADelayItStartsOnTheFirstKeyAtOnce) {
    anim->Play();
    EXPECT_FALSE(anim->isWaiting());
    EXPECT_FLOAT_EQ(X(), 0);
}

TEST_F(Fixture, ARealTimeDelayRunsOnWhileTheGameIsPaused) {
    anim->useRealTime = true;
    anim->SetStartDelay(0.2f);
    anim->Play();
    engine.SetTimeScale(0);
    engine.Run(4, kFrame);
    EXPECT_NEAR(X(), 2, 1e-3);

    anim->useRealTime = false;
    anim->Play();  // starts over, now on game time: stays waiting while paused
    engine.Run(10, kFrame);
    EXPECT_TRUE(anim->isWaiting());
}

TEST_F(Fixture, BadDelaysReadAsNone) {
    for (float bad : {-1.0f, std::nanf("")}) {
        anim->SetStartDelay(bad);
        EXPECT_EQ(anim->startDelay, 0.0f);
    }
    anim->startDelay = std::nanf("");  // as content could write it
    anim->Play();
    EXPECT_FALSE(anim->isWaiting());
    EXPECT_FLOAT_EQ(X(), 0);
}

}  // namespace
