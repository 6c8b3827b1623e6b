// The race stopwatch: whole seconds of game time after the race start, on its own one-second grid.
#include <gtest/gtest.h>

#include "opponents/MyTimer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_text.h"
#include "race/GameManager.h"
#include "state/MyGlobalValues.h"

namespace {

using namespace platform;
using namespace VelmorGameSet;

// A power of two, so frame times add up without rounding and every 64th frame falls exactly on a
// whole second.
constexpr float kFrame = 1.0f / 64.0f;

// Runs one stopwatch on an engine stepped by hand. Times in the tests are offsets from t0, taken
// right after the first frame, because the count ticks on the grid that begins there.
class Stopwatch : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    MyTimer* watch = nullptr;
    UiText* label = nullptr;
    double t0 = 0;  // the first frame: the grid's origin

    void SetUp() override {
        SetLogEcho(false);
        MyGlobalValues::ResetToInitialValues();
        engine = std::make_unique<Engine>();
        Node* n = engine->CreateNode("Stopwatch");
        label = n->CreateChild("Label")->AddComponent<UiText>();
        // A placeholder the stopwatch would not write itself, so an untouched label can be told
        // from one showing 00:00.
        label->text = "--:--";
        watch = n->AddComponent<MyTimer>();
        watch->timerText = label;
        engine->Frame(kFrame);
        t0 = engine->time();
    }
    void TearDown() override {
        engine.reset();
        SetLogEcho(true);
    }
    // The small slack keeps a rounding error from adding a frame. It waits on game time, so it
    // would never return while the time scale is zero.
    void RunUntil(double t, float frame = kFrame) {
        while (engine->time() + 1e-9 < t) engine->Frame(frame);
    }
};

TEST_F(Stopwatch, CountsOnTheGridThatBeganAtItsFirstFrame) {
    EXPECT_EQ(MyTimer::Instance.get(), watch);
    // The start falls 0.7 s before a tick, and that part of a second counts as a full one: 0 at
    // 2.95, 1 at 3.0, 2 at 4.0.
    RunUntil(t0 + 2.3);
    GameManager::isRaceStart.Raise();
    RunUntil(t0 + 2.95);
    EXPECT_EQ(watch->GetTime(), 0);
    RunUntil(t0 + 3.0);  // the first whole second on the grid, not 1 s after the start
    EXPECT_EQ(watch->GetTime(), 1);
    EXPECT_EQ(label->text, "00:01");
    RunUntil(t0 + 4.0);
    EXPECT_EQ(watch->levelTime, 2);
}

TEST_F(Stopwatch, NoCountingBeforeTheRaceStarts) {
    RunUntil(t0 + 45.0);
    EXPECT_EQ(watch->levelTime, 0);
    EXPECT_EQ(label->text, "--:--");
}

TEST_F(Stopwatch, LabelFormat) {
    // Started on the grid's origin, so the count equals the seconds since t0. 125 s gives 2
    // minutes and 5 seconds, and 6000 s shows that minutes run past 99 without turning into hours.
    GameManager::isRaceStart.Raise();
    struct {
        double at;
        const char* text;
    } steps[] = {{59, "00:59"}, {60, "01:00"}, {125, "02:05"}, {6000, "100:00"}};
    for (auto& s : steps) {
        // Quarter-second frames still meet each whole second, and cover 6000 s in 24000 frames.
        RunUntil(t0 + s.at, 0.25f);
        EXPECT_EQ(label->text, s.text) << s.at;
    }
}

TEST_F(Stopwatch, FrozenOnceTheRaceHasFinished) {
    GameManager::isRaceStart.Raise();
    RunUntil(t0 + 5.5);
    EXPECT_EQ(watch->levelTime, 5);
    const size_t routines = engine->routineCount();
    MyGlobalValues::isRaceFinish = true;  // during a wait: the tick that ends it does not count
    RunUntil(t0 + 6.0);
    EXPECT_EQ(watch->levelTime, 5);
    // The tick at 6.0 sees the finish and ends the counting routine, so one routine fewer is left.
    EXPECT_EQ(engine->routineCount(), routines - 1);
    RunUntil(t0 + 20.0);
    EXPECT_EQ(watch->levelTime, 5);
    EXPECT_EQ(label->text, "00:05");
}

TEST_F(Stopwatch, HeldWhileTheTimeScaleIsZero) {
    GameManager::isRaceStart.Raise();
    RunUntil(t0 + 3.0);
    engine->SetTimeScale(0);
    // RunFor rather than RunUntil, since game time stands still here.
    engine->RunFor(10.0, kFrame);
    EXPECT_EQ(watch->levelTime, 3);
    engine->SetTimeScale(1);
    RunUntil(t0 + 4.0);
    EXPECT_EQ(watch->levelTime, 4);
}

TEST_F(Stopwatch, ADisabledStopwatchMissesTheStartAndTheNewestIsTheInstance) {
    watch->SetEnabled(false);
    GameManager::isRaceStart.Raise();
    watch->SetEnabled(true);
    RunUntil(t0 + 3.0);
    EXPECT_EQ(watch->levelTime, 0);

    // The new stopwatch takes over as it is added, before another frame runs.
    auto* newer = engine->CreateNode("Newer")->AddComponent<MyTimer>();
    EXPECT_EQ(MyTimer::Instance.get(), newer);
}

TEST(StopwatchType, RegisteredWithItsLabelField) {
    RegisterMyTimerType(Registry::Global());
    const TypeInfo* t = Registry::Global().Find("VelmorGameSet.MyTimer");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->FindField("timerText")->kind, FieldKind::ComponentRef);
}

}  // namespace
