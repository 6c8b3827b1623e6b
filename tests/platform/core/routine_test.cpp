// Routines and timed calls: when each kind of wait resumes, and how they end with their owner.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "support/recorder.h"

using namespace platform;
using testsupport::Journal;

namespace {

struct Host : Behaviour {};

struct RoutineFixture : ::testing::Test {
    Journal j;
    Engine engine;
    // Belongs to a node in the engine, so it must not be used once that node has been destroyed.
    Host* host = nullptr;
    void SetUp() override { host = engine.CreateNode("Host")->AddComponent<Host>(); }
    std::string Stamp() {
        char buf[64];
        std::snprintf(buf, sizeof buf, "f%llu", static_cast<unsigned long long>(engine.frameCount()));
        return buf;
    }
};

constexpr float kFrame = 0.1f;  // exact steps keep the arithmetic readable

TEST_F(RoutineFixture, RunsAtOnceUpToFirstWaitThenResumesWhenClockReachesIt) {
    // What the body needs comes in as parameters, which a coroutine copies into its own frame. A
    // capture would be read through the lambda object instead, and that object would have to
    // outlive the routine.
    auto r = [](RoutineFixture* f) -> Routine {
        f->j.Add("begin@" + f->Stamp());
        co_await WaitSeconds(0.3);
        f->j.Add("after@" + f->Stamp());
    };
    host->StartRoutine(r(this));
    EXPECT_EQ(j.Joined(), "begin@f0");
    engine.Run(2, kFrame);
    EXPECT_EQ(j.Joined(), "begin@f0");
    engine.Run(1, kFrame);  // clock 0.3
    EXPECT_EQ(j.Joined(), "begin@f0 after@f3");
    EXPECT_EQ(engine.routineCount(), 0u);
}

struct WaitCase {
    const char* name;
    float timeScale;
    bool realTime;
    int framesUntilResume;  // -1: not within 20 frames
};

// WithParamInterface is used rather than TestWithParam because RoutineFixture already derives from
// Test, and a second Test base would make the class ambiguous.
class WaitKinds : public RoutineFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitKinds, ResumeFrame) {
    const WaitCase& c = GetParam();
    engine.SetTimeScale(c.timeScale);
    bool resumed = false;
    auto r = [](bool* flag, bool real) -> Routine {
        if (real)
            co_await WaitRealtime(0.5);
        else
            co_await WaitSeconds(0.5);
        *flag = true;
    };
    host->StartRoutine(r(&resumed, c.realTime));
    int frames = 0;
    // The cap of 20 frames ends the loop when the clock stands still and the wait can't come true.
    while (!resumed && frames < 20) {
        engine.Frame(kFrame);
        ++frames;
    }
    EXPECT_EQ(resumed ? frames : -1, c.framesUntilResume);
}

// A wait of 0.5 takes five frames of 0.1. At half speed a frame adds 0.05 to game time, so it
// takes ten, and at scale 0 it adds nothing. The real-time rows give five whatever the scale. The
// names become part of the test names, so keep them to letters and digits.
INSTANTIATE_TEST_SUITE_P(Core, WaitKinds,
                         ::testing::Values(WaitCase{"GameTimeScale1", 1.0f, false, 5},
                                           WaitCase{"GameTimeHalfSpeed", 0.5f, false, 10},
                                           WaitCase{"GameTimeStoppedAtScale0", 0.0f, false, -1},
                                           WaitCase{"RealTimeIgnoresScale0", 0.0f, true, 5},
                                           WaitCase{"RealTimeIgnoresSlowMotion", 0.1f, true, 5}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(RoutineFixture, NextFrameAndWaitUntil) {
    int step = 0;
    bool gate = false;
    auto r = [](int* s, bool* g) -> Routine {
        co_await NextFrame();
        *s = 1;
        co_await WaitUntil([g] { return *g; });
        *s = 2;
    };
    host->StartRoutine(r(&step, &gate));
    EXPECT_EQ(step, 0);
    engine.Frame();
    EXPECT_EQ(step, 1);
    engine.Run(3);
    EXPECT_EQ(step, 1);
    gate = true;
    engine.Frame();
    EXPECT_EQ(step, 2);
}

// A wait's condition is asked once a frame, the frame it comes true included, in the routines'
// start order, for a routine of its own and for one awaited by another.
TEST_F(RoutineFixture, WaitUntilAskedOnceAFrameInStartOrder) {
    // Collects a lower-case letter when a condition is asked, its capital when that wait resumes,
    // and an exclamation mark when the parent goes on.
    std::string asked;
    int gateAt = 3;
    auto waiter = [](std::string* a, const int* at, Engine* e, char tag) -> Routine {
        co_await WaitUntil([a, at, e, tag] {
            *a += tag;
            return static_cast<int>(e->frameCount()) >= *at;
        });
        *a += static_cast<char>(tag - 'a' + 'A');  // resumed
    };
    auto parent = [waiter](std::string* a, const int* at, Engine* e) -> Routine {
        co_await waiter(a, at, e, 'c');
        *a += '!';
    };
    host->StartRoutine(waiter(&asked, &gateAt, &engine, 'a'));
    host->StartRoutine(parent(&asked, &gateAt, &engine));
    host->StartRoutine(waiter(&asked, &gateAt, &engine, 'b'));
    EXPECT_EQ(asked, "");  // not asked before the first frame
    engine.Run(2);
    EXPECT_EQ(asked, "acbacb");
    engine.Frame();  // frame 3: true for all
    // In frame 3 a wait that comes true resumes before the next condition is asked: aA, then cC
    // and the waiting parent's mark in that same turn, then bB.
    EXPECT_EQ(asked, "acbacbaAcC!bB");
    engine.Run(2);
    EXPECT_EQ(asked, "acbacbaAcC!bB");
}

TEST_F(RoutineFixture, AwaitingAChildRoutineResumesWhenItEnds) {
    auto child = [](Journal* jj) -> Routine {
        jj->Add("child");
        co_await WaitSeconds(0.2);
        jj->Add("child-end");
    };
    auto parent = [child](Journal* jj) -> Routine {
        co_await child(jj);
        jj->Add("parent-end");
    };
    host->StartRoutine(parent(&j));
    engine.Run(1, kFrame);
    EXPECT_EQ(j.Joined(), "child");
    // The child must have begun its wait at clock 0, inside StartRoutine. Begun in the first frame
    // it would run until 0.3, and this second frame, at 0.2, could not end it.
    engine.Run(1, kFrame);
    EXPECT_EQ(j.Joined(), "child child-end parent-end");
}

// Counts how many of its kind are alive, which shows whether a suspended routine's locals were
// destroyed. Make it in place: a copy would count down without having counted up.
struct Tracker {
    int* alive;
    explicit Tracker(int* a) : alive(a) { ++*alive; }
    ~Tracker() { --*alive; }
};

TEST_F(RoutineFixture, EndsWithOwnerDeactivatedOrDestroyedAndFreesLocals) {
    for (int mode = 0; mode < 3; ++mode) {
        int alive = 0;
        int resumed = 0;
        auto r = [](int* a, int* res) -> Routine {
            Tracker t(a);
            while (true) {
                co_await NextFrame();
                ++*res;
            }
        };
        Host* h = engine.CreateNode("H")->AddComponent<Host>();
        h->StartRoutine(r(&alive, &resumed));
        engine.Frame();
        EXPECT_EQ(resumed, 1);
        EXPECT_EQ(alive, 1);
        if (mode == 0) h->node()->SetActive(false);
        if (mode == 1) Engine::Destroy(h->node());
        if (mode == 2) h->StopAllRoutines();
        // Checked before another frame runs: the locals must be gone by the time the ending call
        // returns.
        EXPECT_EQ(alive, 0) << "mode " << mode;
        engine.Run(2);
        EXPECT_EQ(resumed, 1) << "mode " << mode;
    }
}

TEST_F(RoutineFixture, DisablingTheBehaviourKeepsItsRoutines) {
    int resumed = 0;
    auto r = [](int* res) -> Routine {
        while (true) {
            co_await NextFrame();
            ++*res;
        }
    };
    host->StartRoutine(r(&resumed));
    // Unlike SetActive(false) on the node, which ends the routines in the test above, this leaves
    // them resuming once a frame.
    host->SetEnabled(false);
    engine.Run(2);
    EXPECT_EQ(resumed, 2);
}

TEST_F(RoutineFixture, RoutineDestroyingItsOwnNodeEndsSafely) {
    int after = 0;
    auto r = [](Host* h, int* a) -> Routine {
        co_await NextFrame();
        // The routine is running while its owner goes, so it can be dropped no earlier than its
        // next wait. The counter therefore reaches 1 and the second increment is not reached.
        Engine::Destroy(h->node());
        ++*a;  // still runs to the next suspension point
        co_await NextFrame();
        ++*a;
    };
    host->StartRoutine(r(host, &after));
    engine.Run(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineFixture, InvokeAndInvokeRepeatingOnGameTime) {
    std::vector<double> at;
    host->Invoke([&] { at.push_back(engine.time()); }, 0.3f);
    engine.Run(5, kFrame);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 0.3, 1e-6);

    at.clear();
    host->InvokeRepeating([&] { at.push_back(engine.time()); }, 0.2f, 0.2f, "tick");
    EXPECT_TRUE(host->IsInvoking("tick"));
    engine.Run(6, kFrame);  // 0.7 .. 1.1: calls at 0.7? no: started at 0.5 -> 0.7, 0.9, 1.1
    EXPECT_EQ(at.size(), 3u);
    engine.SetTimeScale(0);
    engine.Run(10, kFrame);
    EXPECT_EQ(at.size(), 3u);
    // Cancelled while time stands still at 1.1. Left in place, the call would come five more times
    // in the next ten frames, at 1.3 to 2.1.
    host->CancelInvoke("tick");
    engine.SetTimeScale(1);
    engine.Run(10, kFrame);
    EXPECT_EQ(at.size(), 3u);
    EXPECT_FALSE(host->IsInvoking());
}

TEST_F(RoutineFixture, InvokeCancelledWithOwner) {
    int calls = 0;
    host->Invoke([&] { ++calls; }, 0.1f);
    Engine::Destroy(host->node());
    engine.Run(5, kFrame);
    EXPECT_EQ(calls, 0);
}

}  // namespace
