// Events, clocks and physics steps, finding, the Euler convention, random ranges,
// the registry with action lists, the application facade and log capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/time.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Listeners are keyed by an address, and the list may change while it is being walked: a removal
// takes effect at once, an addition waits for the next raise.
TEST(Events, OrderAndChangesDuringRaise) {
    Event<int> ev;
    std::vector<std::string> calls;
    // Only the addresses of these variables are used, as listener keys, so their values are never
    // set or read.
    int a, b, c, late;
    ev.Raise(1);  // no listeners: nothing happens
    ev.Add(&a, [&](int v) {
        calls.push_back("a" + std::to_string(v));
        ev.Remove(&b);  // removed during the raise: not called
        ev.Add(&late, [&](int) { calls.push_back("late"); });
    });
    ev.Add(&b, [&](int) { calls.push_back("b"); });
    ev.Add(&c, [&](int) {
        calls.push_back("c");
        ev.Remove(&c);  // removes itself while running
    });
    // The first listener runs as "a7", drops b before its turn and adds late; c still runs and
    // then removes itself. Late was added during this raise, so it stays silent.
    ev.Raise(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "c"}));
    calls.clear();
    // b and c are already gone, so removing a leaves late as the one listener for the second
    // raise.
    ev.Remove(&a);
    ev.Raise(8);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
    EXPECT_EQ(ev.ListenerCount(), 1u);
}

// Reads the delta inside the physics callback, where it must be the fixed step and not the length
// of the frame.
struct StepCounter : Behaviour {
    int steps = 0, updates = 0;
    float stepDelta = 0;
    void OnPhysicsStep() override {
        ++steps;
        stepDelta = Time::deltaTime();
    }
    void OnUpdate() override { ++updates; }
};

// Steps are 0.02 s of scaled time: 60 frames of 1/60 s make 1 s and 50 steps, and half speed makes
// 25. A single one-second frame would also owe 50, but no more than 8 run in one frame.
TEST(Clocks, PhysicsStepsFollowGameTimeAndAreCapped) {
    struct Case {
        float scale, frame;
        int frames, steps;
    } cases[] = {
        {1.0f, 1.0f / 60, 60, 50},  // 1 s of game time
        {0.5f, 1.0f / 60, 60, 25},
        {0.0f, 1.0f / 60, 60, 0},
        {1.0f, 1.0f, 1, 8},  // a one-second frame is capped
    };
    for (const Case& c : cases) {
        // Each case needs its own engine, since clocks and leftover step time would otherwise
        // carry over.
        Engine engine;
        auto* s = engine.CreateNode("S")->AddComponent<StepCounter>();
        engine.SetTimeScale(c.scale);
        engine.Run(c.frames, c.frame);
        EXPECT_EQ(s->steps, c.steps) << "scale " << c.scale << " frame " << c.frame;
        EXPECT_EQ(s->updates, c.frames);
        // With the scale at zero no step runs, so there is no delta to check.
        if (s->steps) {
            EXPECT_FLOAT_EQ(s->stepDelta, 0.02f);
        }
        // The cap limits steps, not clocks: the one-second frame still moves both clocks by a full
        // second. Only the scaled clock follows the time scale.
        EXPECT_NEAR(engine.unscaledTime(), c.frames * c.frame, 1e-4);
        EXPECT_NEAR(engine.time(), c.frames * c.frame * c.scale, 1e-4);
    }
}

// A negative scale is clamped to zero, so time can stand still but not run backwards.
TEST(Clocks, TimeScaleNeverNegative) {
    Engine engine;
    Time::SetTimeScale(-3);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(Finding, ByNamePathTagTypeAndIndex) {
    Engine engine;
    Node* race = engine.CreateNode("Race");
    Node* cars = race->CreateChild("Cars");
    Node* car0 = cars->CreateChild("Car0");
    Node* car1 = cars->CreateChild("Car1");
    car0->SetTag("Player");
    car1->SetTag("AI");
    // Hidden has the same tag and component as Car1, so the searches below differ only in whether
    // they count inactive nodes.
    Node* hidden = cars->CreateChild("Hidden");
    hidden->SetTag("AI");
    hidden->SetActive(false);
    car1->AddComponent<StepCounter>();
    hidden->AddComponent<StepCounter>();

    EXPECT_EQ(engine.FindByPath("/Race/Cars/Car1"), car1);
    EXPECT_EQ(engine.FindByPath("/Race/Cars/Hidden"), hidden);  // paths reach inactive nodes
    EXPECT_EQ(engine.FindByPath("/Race/Nope"), nullptr);
    EXPECT_EQ(race->Find("Cars/Car0"), car0);
    // A relative path may climb: ".." goes to Cars, and from there down to the sibling.
    EXPECT_EQ(car0->Find("../Car1"), car1);
    EXPECT_EQ(engine.FindNode("Car1"), car1);
    // Searches by name skip inactive nodes unless the second argument asks for them.
    EXPECT_EQ(engine.FindNode("Hidden"), nullptr);
    EXPECT_EQ(engine.FindNode("Hidden", true), hidden);
    EXPECT_EQ(engine.FindAllWithTag("AI"), std::vector<Node*>{car1});
    EXPECT_EQ(engine.FindWithTag("Player"), car0);
    EXPECT_EQ(engine.FindComponents<StepCounter>().size(), 1u);
    EXPECT_EQ(cars->GetChild(1), car1);
    // An index past the last child gives null instead of failing.
    EXPECT_EQ(cars->GetChild(9), nullptr);
    // The search goes below direct children: the component is two levels under Race.
    EXPECT_EQ(race->GetComponentInChildren<StepCounter>(), car1->GetComponent<StepCounter>());
    EXPECT_EQ(race->GetComponentsInChildren<StepCounter>(true).size(), 2u);
    // The search upward starts at the node itself, so its own component is found before any
    // parent's.
    EXPECT_EQ(car1->GetComponentInParent<StepCounter>(), car1->GetComponent<StepCounter>());
    EXPECT_EQ(car1->root(), race);
}

TEST(Transforms, ParentChildWorldPose) {
    Engine engine;
    Node* p = engine.CreateNode("P");
    Node* c = p->CreateChild("C");
    p->SetPosition({10, 0, 0});
    p->SetEulerAngles({0, 90, 0});
    c->SetLocalPosition({0, 0, 2});  // 2 ahead of the parent, which faces +X
    Vec3 w = c->position();
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    // Without a parent, local and world pose are the same, so the local position has to be
    // rewritten from (0, 0, 2) to (12, 0, 0) and the yaw to 90.
    c->SetParent(nullptr);  // keeps its world pose
    EXPECT_NEAR(c->position().x, 12, 1e-4);
    EXPECT_NEAR(c->eulerAngles().y, 90, 1e-3);
    // The reverse of the placement above: taking off the parent's position leaves (2, 0, 0), and
    // undoing its yaw turns that into (0, 0, 2).
    Vec3 local = p->InverseTransformPoint({12, 0, 0});
    EXPECT_NEAR(local.z, 2, 1e-4);
}

TEST(Euler, Convention) {
    // Yaw +90 turns forward toward right.
    Vec3 f = math::FromEuler(0, 90, 0) * math::kForward;
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    // Pitch +90 turns forward toward down; roll +90 turns right toward up.
    EXPECT_NEAR((math::FromEuler(90, 0, 0) * math::kForward).y, -1, 1e-5);
    EXPECT_NEAR((math::FromEuler(0, 0, 90) * math::kRight).y, 1, 1e-5);
    // z, then x, then y.
    Quat composed = math::AngleAxis(30, math::kUp) * math::AngleAxis(20, math::kRight) *
                    math::AngleAxis(10, math::kForward);
    EXPECT_LT(math::AngleBetween(math::FromEuler(20, 30, 10), composed), 1e-3f);

    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, -90, 0}, {0, 270, 0}},   {{0, 450, 0}, {0, 90, 0}},  {{-10, 0, 0}, {350, 0, 0}},
        {{20, 30, 10}, {20, 30, 10}}, {{0, 0, -45}, {0, 0, 315}},
    };
    // Angles go through a quaternion, which does not keep whole turns or signs, so they come back
    // in the range from 0 up to but not including 360: -90 returns as 270 and 450 as 90.
    for (auto& c : cases) {
        Vec3 e = math::ToEuler(math::FromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            EXPECT_NEAR(e[i], c.out[i], 1e-3) << "axis " << i << " from " << c.in[i];
        }
    }
}

TEST(RandomRange, HalfOpenIntegersInclusiveFloatsAndSeeded) {
    Random::Seed(42);
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is left out for integers, so 5 is the largest of the three possible
        // values. With 2000 seeded draws both ends turn up, and the result is repeatable.
        int v = Random::Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
        sawMin |= v == 3;
        sawMax |= v == 5;
        float f = Random::Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    // An empty or reversed range gives the minimum back, so callers need no check of their own.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(5, 2), 5);
    Random::Seed(7);
    int a = Random::Range(0, 1000000);
    // Seeding again restarts the sequence, so the first draw must repeat.
    Random::Seed(7);
    EXPECT_EQ(Random::Range(0, 1000000), a);
}

// Covers the field kinds the registry has to tell apart: numbers, text, node and component
// references, a list and an action list.
struct Lamp : Behaviour {
    int level = 0;
    float brightness = 0;
    std::string label;
    Ref<Node> target;
    Ref<Lamp> partner;
    std::vector<int> steps;
    ActionList onClick;
    void SetLevel(int l) { level = l; }
    // Any level other than zero counts as on, so 5 goes to 0 and the next call gives 1.
    void Toggle() { level = level ? 0 : 1; }
};

TEST(RegistryAndActions, FieldsOperationsAndBuiltins) {
    Engine engine;
    Registry& reg = Registry::Global();
    // The type must be registered before a component can be created by name or its fields and
    // operations looked up.
    reg.Type<Lamp>("Test.Lamp")
        .Field("level", &Lamp::level)
        .Field("brightness", &Lamp::brightness)
        .Field("label", &Lamp::label)
        .Field("target", &Lamp::target)
        .Field("partner", &Lamp::partner)
        .Field("steps", &Lamp::steps)
        .Field("onClick", &Lamp::onClick)
        .Op("SetLevel", &Lamp::SetLevel)
        .Op("Toggle", &Lamp::Toggle);
    // The alias is only another way to find the type: a component made through it still reports
    // the registered name.
    reg.Alias("Lamp", "Test.Lamp");
    const TypeInfo* t = reg.Find("Lamp");
    ASSERT_NE(t, nullptr);
    // Kinds are worked out from the C++ member and parameter types; nothing in the registration
    // states them.
    EXPECT_EQ(t->FindField("partner")->kind, FieldKind::ComponentRef);
    EXPECT_EQ(t->FindField("steps")->elementKind, FieldKind::Int);
    EXPECT_EQ(t->FindOperation("SetLevel")->argKind, FieldKind::Int);

    Node* a = engine.CreateNode("A");
    auto* lamp = static_cast<Lamp*>(a->AddComponentByName("Lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->typeName(), "Test.Lamp");
    t->FindField("brightness")->set(lamp, FieldValue(int64_t{3}));  // whole numbers read as numbers
    EXPECT_FLOAT_EQ(lamp->brightness, 3.0f);
    // The list carries 64-bit integers, which the setter converts to the element type of the
    // vector.
    t->FindField("steps")->set(lamp, FieldValue(FieldValue::List{int64_t{1}, int64_t{2}}));
    EXPECT_EQ(lamp->steps, (std::vector<int>{1, 2}));

    Node* b = engine.CreateNode("B");
    // Added by C++ type, yet the actions below still reach it by its registered name.
    b->AddComponent<Lamp>();
    ActionList list;
    list.actions = {{"/B", "Lamp", "SetLevel", int64_t{5}}, {"", "Lamp", "Toggle", {}},
                    {"/B", "", "SetActive", false},         {"/Missing", "Lamp", "Toggle", {}},
                    {"", "Lamp", "NoSuchOp", {}},           {"", "Lamp", "enabled", false}};
    LogCapture cap;
    // The two bad entries are logged and skipped without ending the run: the last action, which
    // disables the lamp, comes after both and still takes effect.
    list.Run(a);
    EXPECT_EQ(b->GetComponent<Lamp>()->level, 5);
    EXPECT_EQ(lamp->level, 1);
    EXPECT_FALSE(b->activeSelf());
    EXPECT_FALSE(lamp->enabled());
    EXPECT_TRUE(cap.Contains("target '/Missing' not found"));
    EXPECT_TRUE(cap.Contains("no operation 'NoSuchOp'"));
}

TEST(RegistryAndActions, GlobalsByShortAndQualifiedName) {
    // These are static because the global registry keeps their addresses after the test returns;
    // plain locals would leave it with dangling pointers.
    static int selectedMap = 0;
    static std::string rewardType;
    Registry::Global().AddGlobal("TestGlobals.selectedMap", &selectedMap);
    Registry::Global().AddGlobal("TestGlobals.rewardType", &rewardType);
    // Found by the part after the dot, and setting the entry writes straight into the variable.
    Registry::Global().FindGlobal("selectedMap")->set(FieldValue(int64_t{2}));
    Registry::Global().FindGlobal("TestGlobals.rewardType")->set(FieldValue(std::string("dcoins")));
    EXPECT_EQ(selectedMap, 2);
    EXPECT_EQ(rewardType, "dcoins");
    EXPECT_EQ(Registry::Global().FindGlobal("rewardType")->get().AsString(), "dcoins");
    EXPECT_EQ(Registry::Global().FindGlobal("nothing"), nullptr);
}

TEST(ApplicationFacade, LinksQuitAndCollection) {
    // The facade's state is static, so links and a quit request from an earlier test would spoil
    // the checks below.
    Application::ResetForTests();
    SetLogEcho(false);
    EXPECT_TRUE(Application::OpenURL("market://details?id=com.velmor.offroad"));
    EXPECT_TRUE(Application::OpenURL("https://example.org/privacy"));
    EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(Application::OpenURL("javascript:alert(1)"));
    // An allowed scheme is not enough: the line break makes the whole link refused.
    EXPECT_FALSE(Application::OpenURL("https://a.b/\nrm -rf"));
    // Only accepted links are recorded, so the three refused ones leave no trace.
    EXPECT_EQ(Application::openedUrls().size(), 2u);
    int trims = 0;
    Application::AddCacheTrimmer([&] { ++trims; });
    Application::ForceCollection();
    EXPECT_EQ(trims, 1);
    EXPECT_FALSE(Application::quitRequested());
    // Quit records the request and the exit code and then returns; the process keeps running.
    Application::Quit(3);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 3);
    Application::OverrideSystemMemorySize(1024);
    EXPECT_EQ(Application::systemMemorySize(), 1024);
    // Zero lifts the override, and the size reported is a positive one again.
    Application::OverrideSystemMemorySize(0);
    EXPECT_GT(Application::systemMemorySize(), 0);
    const testsupport::TempDir dir("velmor-misc");
    // A capture that fails must not leave a file behind either.
    EXPECT_FALSE(Application::CaptureScreenshot(dir.File("x.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
    Application::ResetForTests();
    SetLogEcho(true);
}

// A line reaches every open capture, so the outer one also holds what was logged inside the inner
// one. Switching logging off silences plain lines but not errors.
TEST(LogCaptureTest, NestedCapturesAndDisabledLogging) {
    LogCapture outer;
    SetLogEcho(false);
    {
        LogCapture inner;
        LogWarning("careful");
        EXPECT_EQ(inner.lines().size(), 1u);
        EXPECT_EQ(inner.lines()[0], "Warning: careful");
    }
    SetLoggingEnabled(false);
    Log("hidden");
    LogError("always shown");
    SetLoggingEnabled(true);
    SetLogEcho(true);
    EXPECT_TRUE(outer.Contains("careful"));
    EXPECT_FALSE(outer.Contains("hidden"));
    EXPECT_TRUE(outer.Contains("Error: always shown"));
}

}  // namespace

// The Euler and wrap shortcuts (no fmod within a turn, no sine for a zero angle, no normalising of
// the unit axes) give the same bits as the plain formulas.
TEST(EulerMath, ShortcutsGiveThePlainFormulasBits) {
    // Picked for the edges of the shortcuts: both zeros, a tiny value, either side of half and
    // whole turns, several turns and a very large angle.
    const float angles[] = {0.0f,    -0.0f,  1e-30f,  0.5f,     -0.5f,    45.0f,     90.0f,
                            179.99f, 180.0f, -180.0f, 270.0f,   359.999f, -359.999f, 360.0f,
                            -360.0f, 361.0f, 720.0f,  -1080.5f, 1e7f};
    // Compares bits because == treats 0.0 and -0.0 as equal and would miss a lost sign.
    auto same = [](auto a, auto b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (float a : angles) {
        float plain = std::fmod(a, 360.0f);
        // fmod keeps the sign of its input, so -90 stays -90 and needs a turn added to become 270.
        if (plain < 0) plain += 360.0f;
        // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the
        // range and has to become 0.
        if (plain >= 360.0f) plain -= 360.0f;
        EXPECT_TRUE(same(math::WrapAngle360(a), plain)) << a;
    }
    // Checked apart from the table because NaN has many bit patterns, so comparing bits could fail
    // on a correct result.
    EXPECT_TRUE(std::isnan(math::WrapAngle360(std::nanf(""))));
    for (float x : angles)
        for (float y : {0.0f, -0.0f, 30.0f, -725.0f})
            for (float z : {0.0f, -0.0f, 12.5f}) {
                // Floating-point products depend on the grouping, so the factors must stand in
                // this order, with the normalising last, for the bits to agree.
                const Quat plain =
                    glm::normalize(glm::angleAxis(y * math::kDeg2Rad, glm::normalize(math::kUp)) *
                                   glm::angleAxis(x * math::kDeg2Rad, glm::normalize(math::kRight)) *
                                   glm::angleAxis(z * math::kDeg2Rad, glm::normalize(math::kForward)));
                EXPECT_TRUE(same(math::FromEuler(x, y, z), plain)) << x << ", " << y << ", " << z;
            }
}

// The written-out matrix is the product of the translation, rotation and scale matrices.
TEST(EulerMath, TrsIsTheProductOfItsParts) {
    // Uneven scales with one negative, and a turn about all three axes, make a swapped order or a
    // lost sign show in the matrix.
    const Vec3 t(3, -2, 7.5f), s(2, 0.5f, -1);
    const Quat r = math::FromEuler(10, 200, 33);
    const Mat4 plain = glm::scale(glm::translate(Mat4(1.0f), t) * glm::mat4_cast(r), s);
    EXPECT_EQ(math::TRS(t, r, s), plain);
}

namespace {
// Component shapes a lookup by type must tell apart: a chain of subclasses, an interface mixed in
// before the Component part (so the interface and the Component part sit at different offsets),
// and a class that is neither.
struct Gadget : Component {};
struct Widget : Gadget {};
struct Knob : Widget {};
// Not a Component, but its virtual destructor makes it polymorphic, so dynamic_cast can cross to
// it from the Component part of the same object.
struct Dial {
    virtual ~Dial() = default;
    // A known value to read through the pointer found: one that was not adjusted to the Dial part
    // would be unlikely to give 7.
    int turns = 7;
};
struct DialGadget : Dial, Gadget {};
struct Lever : Component {};
}  // namespace

// Asked many times over in any order, each lookup finds what dynamic_cast finds, first match first.
TEST(ComponentLookup, RemembersKindsWithoutChangingAnswers) {
    Engine engine;
    // The order of adding matters: the knob comes before the dial, and both are Gadgets, so the
    // knob is the first match.
    Node* a = engine.CreateNode("A");
    Lever* lever = a->AddComponent<Lever>();
    Knob* knob = a->AddComponent<Knob>();
    DialGadget* dial = a->AddComponent<DialGadget>();
    Node* b = engine.CreateNode("B");
    Widget* widget = b->AddComponent<Widget>();
    DialGadget* dialB = b->AddComponent<DialGadget>();
    // The first round can fill whatever is remembered and the later ones use it. Switching between
    // two nodes shows that an answer for one is not handed out for the other.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a->GetComponent<Lever>(), lever);
        EXPECT_EQ(a->GetComponent<Gadget>(), static_cast<Gadget*>(knob));
        EXPECT_EQ(a->GetComponent<Widget>(), static_cast<Widget*>(knob));
        EXPECT_EQ(a->GetComponent<Knob>(), knob);
        EXPECT_EQ(a->GetComponent<DialGadget>(), dial);
        EXPECT_EQ(a->GetComponent<Dial>(), static_cast<Dial*>(dial));
        EXPECT_EQ(a->GetComponent<Dial>()->turns, 7);
        EXPECT_EQ(b->GetComponent<Lever>(), nullptr);
        EXPECT_EQ(b->GetComponent<Knob>(), nullptr);
        EXPECT_EQ(b->GetComponent<Gadget>(), static_cast<Gadget*>(widget));
        EXPECT_EQ(b->GetComponent<Dial>(), static_cast<Dial*>(dialB));
        EXPECT_EQ(a->GetComponents<Gadget>(), (std::vector<Gadget*>{knob, dial}));
        EXPECT_EQ(b->GetComponents<Dial>(), (std::vector<Dial*>{dialB}));
    }
    // What is remembered must not include the component itself: with the knob gone, Gadget falls
    // through to the dial and Widget finds nothing.
    Engine::Destroy(knob);
    EXPECT_EQ(a->GetComponent<Gadget>(), static_cast<Gadget*>(dial));
    EXPECT_EQ(a->GetComponent<Widget>(), nullptr);
}

namespace {

// Systems are each engine's own: finding one by type (remembered after the first time) gives
// that engine's instance, and one that has gone at shutdown is not found by those after it.
struct Counter : EngineSystem {
    int ticks = 0;
};
struct Lookout : EngineSystem {
    int order() const override { return 5; }  // goes first at shutdown (reverse order)
    // Looks for the counter while its own engine is shutting down. The pointer must be set before
    // then, since it starts out null and is written through here.
    ~Lookout() override {
        if (Engine* e = Engine::current()) *sawCounter = e->FindSystem<Counter>() != nullptr;
    }
    bool* sawCounter = nullptr;
};
struct Sentry : EngineSystem {
    int order() const override { return -5; }  // goes after the counter
    ~Sentry() override {
        if (Engine* e = Engine::current()) *sawCounter = e->FindSystem<Counter>() != nullptr;
    }
    bool* sawCounter = nullptr;
};

}  // namespace

// Shutdown runs from the highest order to the lowest: the lookout still finds the counter, then
// the counter goes, then the sentry finds nothing.
TEST(Systems, FoundPerEngineAndNotAfterTheyGo) {
    // Each flag starts at the opposite of its expected value, so a destructor that never ran or
    // found no current engine fails the test. Both are declared outside the block because they
    // must outlive the engine that writes to them.
    bool lookoutSaw = false, sentrySaw = true;
    {
        auto first = std::make_unique<Engine>();
        // FindSystem only looks; System creates the instance on the first call and returns the
        // same one afterwards.
        EXPECT_EQ(first->FindSystem<Counter>(), nullptr);
        Counter& a = first->System<Counter>();
        a.ticks = 1;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(first->FindSystem<Counter>(), &a);
            EXPECT_EQ(&first->System<Counter>(), &a);
        }
        // Destroys the counter along with its engine, so the reference a must not be used from
        // here on.
        first.reset();

        Engine second;
        EXPECT_EQ(second.FindSystem<Counter>(), nullptr);
        Counter& b = second.System<Counter>();
        // Zero ticks shows a new instance, as the first engine's counter was set to 1.
        EXPECT_EQ(b.ticks, 0);
        EXPECT_EQ(second.FindSystem<Counter>(), &b);
        second.System<Lookout>().sawCounter = &lookoutSaw;
        second.System<Sentry>().sawCounter = &sentrySaw;
        EXPECT_EQ(second.FindSystem<Lookout>()->sawCounter, &lookoutSaw);
    }
    EXPECT_TRUE(lookoutSaw);
    EXPECT_FALSE(sentrySaw);
}
