// Level props: the action relays, the fan and the hurdle, in small scenes stepped in fixed frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/math/math.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/tween/tween.h"
#include "platform/ui/keyframe_animation.h"
#include "race/EnableDisableEvent.h"
#include "race/Fan.h"
#include "race/OnEvent.h"
#include "race/RaceTypes.h"
#include "race/RemoveHurdleTrigger.h"
#include "race/global/OnEvent.h"
#include "support/recorder.h"

namespace propstest {
namespace {

using namespace platform;
using testsupport::Journal;

// A power of two, so whole numbers of frames add up exactly in a float: 67 frames are 1.046875 s
// with no rounding.
constexpr float kFrame = 1.0f / 64.0f;

// What the relays' action lists call in these scenes: writes its argument into the journal.
class Probe : public Behaviour {
public:
    // Static because the action list finds a Probe by node path and type name, leaving the test no
    // call in which to hand over a journal. It points at the fixture's member between SetUp and
    // TearDown and is null otherwise, when Hit does nothing.
    static Journal* journal;
    void Hit(std::string what) {
        if (journal) journal->Add(what);
    }
};
Journal* Probe::journal = nullptr;

// The registry is shared by the whole process while SetUp runs for each test, so the flag lets the
// types be registered only once. PropTypes calls this without the fixture, so either caller may be
// the first.
void RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& reg = Registry::Global();
    VelmorGameSet::RegisterRaceTypes(reg);
    reg.Type<Probe>("PropsTest.Probe").Op("Hit", &Probe::Hit);
}

// Builds a list of one action. The path, type and operation strings must match the node made in
// SetUp and the registration above; CallProbe("on") then ends in Hit("on"), which adds "on" to the
// journal.
ActionList CallProbe(const std::string& what) {
    ActionList list;
    list.actions.push_back(Action{"/Probe", "PropsTest.Probe", "Hit", ActionArg(what)});
    return list;
}

class PropsTest : public ::testing::Test {
protected:
    Journal journal;
    // Declared after the journal, so even without the reset in TearDown the engine would be
    // destroyed before it.
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        SetLogEcho(false);
        RegisterTypes();
        Probe::journal = &journal;
        engine = std::make_unique<Engine>();
        engine->System<PhysicsWorld>().SetGravity(Vec3(0));
        // The builder accepts any scene name and gives the scene one bare root, so
        // LoadScene("Next") succeeds with just "NextRoot" in it.
        engine->SetSceneBuilder(
            [](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string&) {
                roots.push_back(Node::Create(name + "Root"));
                return true;
            });
        engine->CreateScene("Level");
        // Kept across loads, so a relay torn down with its scene could still reach it.
        Node* probe = engine->CreateNode("Probe");
        probe->AddComponent<Probe>();
        engine->KeepAcrossLoads(probe);
    }
    void TearDown() override {
        // The engine goes first, so whatever its teardown runs still finds a live journal. The
        // static pointer is cleared next, before the fixture and the journal in it are destroyed.
        engine.reset();
        Probe::journal = nullptr;
        SetLogEcho(true);
    }
    void Frames(int n) { engine->Run(n, kFrame); }
};

// ------------------------------------------------------------------ enable / disable relays

struct RelayCase {
    // Also used as the suffix of the generated test's name, so it must be unique in its table and
    // hold only characters GoogleTest allows there.
    const char* name;
    // Adds the relay with these lists to the node.
    std::function<void(Node*, ActionList onEnabled, ActionList onDisabled)> add;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const RelayCase& c, std::ostream* os) {
    *os << c.name;
}

template <typename R>
RelayCase Relay(const char* name) {
    // The lists are filled in after the component is added. The test therefore adds the relay to
    // an inactive node, so that its first switch on already finds both lists in place.
    return RelayCase{name, [](Node* n, ActionList on, ActionList off) {
                         auto* r = n->AddComponent<R>();
                         r->onEnabledActions = std::move(on);
                         r->onDisabledActions = std::move(off);
                     }};
}

class Relays : public PropsTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(Relays, RunTheirListsEachTimeTheObjectIsSwitched) {
    Node* group = engine->CreateNode("Group");
    Node* prop = group->CreateChild("Prop");
    prop->SetActive(false);  // created disabled: nothing runs yet
    GetParam().add(prop, CallProbe("on"), CallProbe("off"));
    Frames(2);
    EXPECT_EQ(journal.Joined(), "");

    // Three switches of the prop give "on off on". The group then adds "off on" although the
    // prop's own active flag stays true, which makes five entries in this order.
    prop->SetActive(true);
    prop->SetActive(false);
    prop->SetActive(true);
    group->SetActive(false);  // a parent switched off counts too
    group->SetActive(true);
    EXPECT_EQ(journal.Joined(), "on off on off on");

    // The scene ending is not a switch the content acts on: its targets go with it.
    journal.Clear();
    // The prop is active when its scene is replaced, so a relay that took the teardown for a
    // switch would write "off" here. The probe outlives the load and would record it.
    ASSERT_TRUE(engine->LoadScene("Next"));
    Frames(1);
    EXPECT_EQ(journal.Joined(), "");
}

// Two of the classes are both called OnEvent; the leading :: picks the one in the global
// namespace. The three types run the same test, so they must behave alike.
INSTANTIATE_TEST_SUITE_P(Table, Relays,
                         ::testing::Values(Relay<VelmorGameSet::OnEvent>("OnEvent"),
                                           Relay<::OnEvent>("GlobalOnEvent"),
                                           Relay<VelmorGameSet::EnableDisableEvent>("EnableDisableEvent")),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropsTest, RelayCreatedActiveRunsItsEnableListAtOnce) {
    // The node is built outside any scene, so the list can be set before the object goes live.
    // Adding it as a root is what enables the relay, and the list runs inside that call, with no
    // frame stepped.
    auto node = Node::Create("Prop");
    auto* relay = node->AddComponent<VelmorGameSet::EnableDisableEvent>();
    relay->onEnabledActions = CallProbe("on");
    engine->activeScene()->AddRoot(std::move(node));
    EXPECT_EQ(journal.Joined(), "on");
    relay->SetEnabled(false);           // the behaviour itself switched off
    EXPECT_EQ(journal.Joined(), "on");  // no disable list: nothing else runs
}

// ------------------------------------------------------------------ trigger relays

struct TriggerCase {
    const char* name;
    std::function<void(Node*, ActionList onEnter, ActionList onExit)> add;
};

void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << c.name;
}

template <typename R>
TriggerCase Trigger(const char* name) {
    // As with Relay, the lists are set after the component is added, which is soon enough because
    // nothing overlaps the gate at that point.
    return TriggerCase{name, [](Node* n, ActionList enter, ActionList exit) {
                           auto* r = n->AddComponent<R>();
                           r->onEnterActions = std::move(enter);
                           r->onExitActions = std::move(exit);
                       }};
}

class TriggerRelays : public PropsTest, public ::testing::WithParamInterface<TriggerCase> {
protected:
    // Builds a car at z = -6, well clear of a gate at the origin. The body is kinematic, so it
    // moves by the positions the test sets and not by forces. The x offset keeps cars apart from
    // each other.
    Node* Car(const std::string& name, float x) {
        Node* car = engine->CreateNode(name);
        car->SetPosition(Vec3(x, 0, -6));
        car->AddComponent<RigidBody>()->isKinematic = true;
        car->AddComponent<BoxCollider>(Vec3(1));
        return car;
    }
    // Moves the cars along +Z together, a step per frame.
    void Drive(const std::vector<Node*>& cars, float toZ, int frames) {
        // The front car's z is the starting point for the whole group, so the list must not be
        // empty and the cars should share one z; a car elsewhere would jump into line on the first
        // step.
        const float fromZ = cars.front()->position().z;
        for (int i = 1; i <= frames; ++i) {
            for (Node* car : cars) {
                Vec3 p = car->position();
                // Each position is worked out from the start instead of being added to the last
                // one, so the final step lands on toZ itself. From -6 to 0 in 30 frames is 0.2 per
                // frame, small enough for the physics to see the car inside the gate.
                car->SetPosition(Vec3(p.x, p.y, fromZ + (toZ - fromZ) * float(i) / float(frames)));
            }
            Frames(1);
        }
    }
};

TEST_P(TriggerRelays, EveryColliderEnteringRunsTheEnterList) {
    Node* gate = engine->CreateNode("Gate");
    gate->AddComponent<BoxCollider>(Vec3(6, 2, 1))->isTrigger = true;
    GetParam().add(gate, CallProbe("enter"), CallProbe("exit"));
    Node* a = Car("CarA", -1.5f);
    Node* b = Car("CarB", 1.5f);
    Frames(2);
    EXPECT_EQ(journal.Joined(), "");

    // Each car must give its own entry, so two cars make two. They cross in step and write the
    // same word, so the test does not depend on which is reported first.
    Drive({a, b}, 0, 30);  // both inside
    EXPECT_EQ(journal.Joined(), "enter enter");
    Drive({a, b}, 6, 30);  // both out the far side
    EXPECT_EQ(journal.Joined(), "enter enter exit exit");
}

INSTANTIATE_TEST_SUITE_P(Table, TriggerRelays,
                         ::testing::Values(Trigger<VelmorGameSet::OnEvent>("OnEvent"),
                                           Trigger<::OnEvent>("GlobalOnEvent")),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ fan

struct FanCase {
    const char* name;
    float timeScale;
    float startPitch;        // local X angle the fan is placed at
    // Signed: a negative rate turns the fan backwards from startPitch.
    float degreesPerSecond;  // expected spin about local X
};

void PrintTo(const FanCase& c, std::ostream* os) {
    *os << c.name;
}

class Fans : public PropsTest, public ::testing::WithParamInterface<FanCase> {};

// Real time drives it: slow motion and pause leave the rate alone.
TEST_P(Fans, SpinAboutLocalXAtAFixedRealTimeRate) {
    const FanCase& c = GetParam();
    Node* fan = engine->CreateNode("Fan");
    fan->SetLocalEulerAngles(Vec3(c.startPitch, 0, 0));
    fan->AddComponent<VelmorGameSet::Fan>();
    engine->SetTimeScale(c.timeScale);
    // 67 frames is 1.046875 s: the samples fall inside a turn step, not on its ends.
    for (int step = 1; step <= 3; ++step) {
        Frames(67);
        // Time since the fan was added, in real seconds. The steps add up, so the samples lie at
        // 1.046875, 2.09375 and 3.140625 s.
        const float t = step * 67 * kFrame;
        // For a start of 0 and a rate of 50 the first sample is 52.34375 degrees; for a start of
        // 10 and a rate of -50 it is -42.34375.
        const Quat expected = math::FromEuler(c.startPitch + c.degreesPerSecond * t, 0, 0);
        // Rotations are compared instead of Euler angles, because the later samples pass 90
        // degrees of pitch, where one rotation can be read back as different angles.
        EXPECT_LT(math::AngleBetween(fan->localRotation(), expected), 0.05f) << "after " << t << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Fans,
                         ::testing::Values(FanCase{"Running", 1.0f, 0.0f, 50.0f},
                                           FanCase{"SlowMotion", 0.1f, 0.0f, 50.0f},
                                           FanCase{"Paused", 0.0f, 0.0f, 50.0f},
                                           // Placed past (5, 0, 0): the short way to it is backwards.
                                           FanCase{"PlacedPastTarget", 1.0f, 10.0f, -50.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropsTest, FanTweenEndsWithItsObject) {
    Node* fan = engine->CreateNode("Fan");
    fan->AddComponent<VelmorGameSet::Fan>();
    Frames(2);
    EXPECT_EQ(Tweens::CountOn(fan), 1);
    Engine::Destroy(fan);
    Frames(2);
    // The system's total is checked because the fan pointer must not be used once the node is
    // destroyed.
    EXPECT_EQ(engine->System<TweenSystem>().activeCount(), 0u);
}

// ------------------------------------------------------------------ hurdle

class HurdleTest : public PropsTest {
protected:
    // Both pointers are borrowed from the scene, which owns the objects, and stay null until
    // MakeHurdle runs.
    Node* hurdle = nullptr;
    KeyframeAnimation* animation = nullptr;

    void MakeHurdle() {
        hurdle = engine->CreateNode("Hurdle");
        hurdle->AddComponent<VelmorGameSet::RemoveHurdleTrigger>();
        animation = hurdle->AddComponent<KeyframeAnimation>();
        // Times and positions pair up by index: y goes from 0 at 0 s to 5 at 1 s.
        animation->times = {0, 1};
        animation->positions = {Vec3(0), Vec3(0, 5, 0)};
        animation->SetEnabled(false);  // the content holds it until the hurdle is removed
    }
};

TEST_F(HurdleTest, RemoveHurdleStartsItsAnimation) {
    MakeHurdle();
    // 70 frames are 1.09375 s, longer than the one-second clip, so a y of 0 shows that the
    // animation is held and not merely slow to begin. The same wait after the removal brings it to
    // its last key.
    Frames(70);
    EXPECT_FLOAT_EQ(hurdle->localPosition().y, 0.0f);
    hurdle->GetComponent<VelmorGameSet::RemoveHurdleTrigger>()->RemoveHurdle();
    EXPECT_TRUE(animation->enabled());
    Frames(70);
    EXPECT_NEAR(hurdle->localPosition().y, 5.0f, 1e-4f);
}

// The usual wiring: a relay's trigger calls RemoveHurdle through its action list.
TEST_F(HurdleTest, ARelayCanRemoveTheHurdle) {
    MakeHurdle();
    Node* gate = engine->CreateNode("Gate");
    gate->AddComponent<BoxCollider>(Vec3(2))->isTrigger = true;
    auto* relay = gate->AddComponent<VelmorGameSet::OnEvent>();
    // The short type name is enough, as the registry maps it to the same type as the full one. The
    // argument is empty because RemoveHurdle takes none.
    relay->onEnterActions.actions.push_back(
        Action{"/Hurdle", "RemoveHurdleTrigger", "RemoveHurdle", ActionArg()});
    Node* car = engine->CreateNode("Car");
    car->SetPosition(Vec3(0, 0, -5));
    car->AddComponent<RigidBody>()->isKinematic = true;
    car->AddComponent<BoxCollider>(Vec3(1));
    Frames(2);
    EXPECT_FALSE(animation->enabled());
    // The car is put straight into the gate, so the trigger has to be noticed from the overlap at
    // rest, within the three frames that follow.
    car->SetPosition(Vec3(0));
    Frames(3);
    EXPECT_TRUE(animation->enabled());
}

TEST_F(HurdleTest, WithoutAnAnimationItIsLoggedAndNothingHappens) {
    Node* bare = engine->CreateNode("Bare");
    auto* trigger = bare->AddComponent<VelmorGameSet::RemoveHurdleTrigger>();
    // The capture must exist before the call, or the message would be missed.
    LogCapture log;
    trigger->RemoveHurdle();
    EXPECT_TRUE(log.Contains("no animation on 'Bare'"));
}

// ------------------------------------------------------------------ content names

TEST(PropTypes, ContentNamesReachTheRightClasses) {
    // This test has no fixture, and it may run first or alone, so it registers the types itself.
    RegisterTypes();
    Registry& reg = Registry::Global();
    const TypeInfo* relay = reg.Find("VelmorGameSet.OnEvent");
    const TypeInfo* older = reg.Find("OnEvent");
    ASSERT_NE(relay, nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_NE(relay, older);  // twins, not one class under two names
    for (const TypeInfo* t : {relay, older})
        for (const char* f : {"onEnabledActions", "onDisabledActions", "onEnterActions", "onExitActions"}) {
            // Content refers to these fields by name, so both classes must offer the same four.
            // The message names the type and field, since the loop covers eight pairs.
            ASSERT_NE(t->FindField(f), nullptr) << t->name << "." << f;
            EXPECT_EQ(t->FindField(f)->kind, FieldKind::Actions);
        }
    EXPECT_NE(reg.Find("VelmorGameSet.EnableDisableEvent"), nullptr);
    EXPECT_NE(reg.Find("VelmorGameSet.Fan"), nullptr);
    EXPECT_EQ(reg.Find("RemoveHurdleTrigger"), reg.Find("VelmorGameSet.RemoveHurdleTrigger"));
    // Needed after the comparison above: two failed look-ups would both give null and count as
    // equal.
    ASSERT_NE(reg.Find("RemoveHurdleTrigger"), nullptr);
    EXPECT_NE(reg.Find("RemoveHurdleTrigger")->FindOperation("RemoveHurdle"), nullptr);
}

}  // namespace
}  // namespace propstest
