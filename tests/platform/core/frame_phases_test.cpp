// The per-frame callbacks reach exactly the components whose type has them, in creation order,
// however components come and go; finding components by type sees the same changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/engine.h"

using namespace platform;

namespace {

std::vector<std::string>* g_calls = nullptr;

struct Quiet : Behaviour {};  // no per-frame callbacks at all
struct Updates : Behaviour {
    std::string id;
    void OnUpdate() override { g_calls->push_back(id + ":U"); }
};
struct LateOnly : Behaviour {
    std::string id;
    void OnLateUpdate() override { g_calls->push_back(id + ":L"); }
};
struct Steps : Updates {  // inherits OnUpdate, adds a physics step
    void OnPhysicsStep() override { g_calls->push_back(id + ":P"); }
};

struct Phases : ::testing::Test {
    std::vector<std::string> calls;
    Engine engine;
    Phases() { g_calls = &calls; }
    ~Phases() override { g_calls = nullptr; }
    template <typename T>
    T* Add(const std::string& id) {
        auto* c = engine.CreateNode(id)->AddComponent<T>();
        if constexpr (!std::is_same_v<T, Quiet>) c->id = id;
        return c;
    }
    std::string Frame() {
        calls.clear();
        engine.Frame(0.02f);  // one physics step a frame
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }
};

TEST_F(Phases, CallbacksInCreationOrderAsComponentsComeAndGo) {
    Add<Quiet>("q1");
    Updates* a = Add<Updates>("a");
    Add<LateOnly>("l");
    Add<Quiet>("q2");
    Steps* s = Add<Steps>("s");
    EXPECT_EQ(Frame(), "s:P a:U s:U l:L");
    EXPECT_EQ(Frame(), "s:P a:U s:U l:L");  // the empty callbacks found on the first frame are gone

    // One made during an update waits for the next frame; then it runs in creation order.
    Updates* made = nullptr;
    struct Maker : Behaviour {
        std::function<void()> fn;
        void OnUpdate() override {
            if (fn) fn();
            fn = nullptr;
        }
    };
    auto* maker = engine.CreateNode("maker")->AddComponent<Maker>();
    EXPECT_EQ(Frame(), "s:P a:U s:U l:L");
    maker->fn = [&] { made = Add<Updates>("m"); };
    EXPECT_EQ(Frame(), "s:P a:U s:U l:L");
    EXPECT_EQ(Frame(), "s:P a:U s:U m:U l:L");

    // Disabled, destroyed and re-enabled components.
    a->SetEnabled(false);
    Engine::Destroy(s->node());
    EXPECT_EQ(Frame(), "m:U l:L");
    a->SetEnabled(true);
    EXPECT_EQ(Frame(), "a:U m:U l:L");
    ASSERT_NE(made, nullptr);
}

TEST_F(Phases, FindingByTypeFollowsNewDisabledAndDestroyedComponents) {
    Updates* a = Add<Updates>("a");
    Add<Quiet>("q");
    Steps* s = Add<Steps>("s");
    EXPECT_EQ(engine.FindComponents<Updates>(), (std::vector<Updates*>{a, s}));  // derived types too
    EXPECT_EQ(engine.FindComponent<Steps>(), s);
    EXPECT_EQ(engine.FindComponent<LateOnly>(), nullptr);

    LateOnly* l = Add<LateOnly>("l");  // after the first look
    EXPECT_EQ(engine.FindComponent<LateOnly>(), l);
    a->SetEnabled(false);
    EXPECT_EQ(engine.FindComponents<Updates>(), (std::vector<Updates*>{s}));
    a->SetEnabled(true);
    Engine::Destroy(s->node());
    EXPECT_EQ(engine.FindComponents<Updates>(),
              (std::vector<Updates*>{a}));  // at once, before its memory goes
    Frame();
    Updates* b = Add<Updates>("b");
    EXPECT_EQ(engine.FindComponents<Updates>(), (std::vector<Updates*>{a, b}));
    EXPECT_EQ(engine.FindComponents<Steps>(), std::vector<Steps*>{});
}

// Systems' hooks run in the systems' order every frame; the ones a system leaves empty are
// passed over without costing the others theirs, also for a system that arrives later and one
// that inherits its hooks.
struct EarlyBegin : EngineSystem {
    int order() const override { return -1; }
    void OnFrameBegin(float) override { g_calls->push_back("e:B"); }
    void OnAfterLateUpdate() override { g_calls->push_back("e:A"); }
};
struct StepAndRoutines : EngineSystem {
    void OnPhysicsStep(float) override { g_calls->push_back("s:P"); }
    void OnAfterRoutines() override { g_calls->push_back("s:R"); }
};
struct Idle : EngineSystem {
    int order() const override { return 2; }
};
struct LateAll : StepAndRoutines {
    int order() const override { return 1; }
    void OnFrameBegin(float) override { g_calls->push_back("l:B"); }
    void OnAfterLateUpdate() override { g_calls->push_back("l:A"); }
};

TEST_F(Phases, SystemHooksInOrderWithEmptyOnesPassedOver) {
    engine.System<Idle>();
    engine.System<StepAndRoutines>();
    engine.System<EarlyBegin>();
    Add<Updates>("u");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Frame(), "e:B s:P u:U s:R e:A") << i;
    engine.System<LateAll>();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Frame(), "e:B l:B s:P s:P u:U s:R s:R e:A l:A") << i;
}

}  // namespace
