// Contacts and triggers: both sides, once, begin then end; who receives them; which pairs report;
// order; bodies and colliders leaving mid-contact; layers and the collision matrix.
#include <gtest/gtest.h>

#include <sstream>

#include "physics_fixture.h"
#include "platform/core/log.h"
#include "platform/physics/physics_settings.h"

using namespace physicstest;

namespace {

// Builds small physics worlds, steps them, and compares what attached logs heard with an exact
// text. Journal entries read listener:event(other node), with CB and CE for a contact's begin and
// end, TE and TX for a trigger's enter and exit. Comparing the whole journal makes a missing,
// repeated or misordered event fail. A log hears only what happens after it is attached, so logs
// go on before the steps under test, and several tests clear the journal after their set-up. The
// parameterised tests run one body over a table of cases, and GateFixture supplies the trigger
// scene that several tests share.
TEST(Contacts, BothSidesOnceBeginThenEnd) {
    Fixture f;
    Node* ground = f.Ground();
    f.Log(ground, "G");
    Node* box = f.BodyBox("Box", Vec3(0, 1, 0));
    ContactLog* log = f.Log(box, "B");
    f.Steps(300);  // lands, settles and falls asleep: the contact holds throughout
    EXPECT_EQ(f.journal.Joined(), "G:CB(Box) B:CB(Ground)");

    // This is the box's own view of the contact, so "this" is the box and "other" is the ground.
    const Contact& c = log->lastBegin;
    EXPECT_EQ(c.thisCollider, box->GetComponent<Collider>());
    EXPECT_EQ(c.otherCollider, ground->GetComponent<Collider>());
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f);  // from the ground toward the box
    EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
    EXPECT_GT(c.impulse, 0.0f);
    // The speed is the one at first touch; by now the box is at rest, so a value refreshed each
    // step would be near zero.
    EXPECT_LT(c.relativeVelocity.y, -1.0f);  // the box was coming down

    auto* rb = box->GetComponent<RigidBody>();
    // Without gravity the box stays where it is put, so leaving the ground is the only change and
    // no second begin can follow.
    rb->useGravity = false;
    box->SetPosition(Vec3(0, 5, 0));
    f.Steps(20);
    EXPECT_EQ(f.journal.Joined(), "G:CB(Box) B:CB(Ground) G:CE(Box) B:CE(Ground)");
}

TEST(Contacts, DeliveredToTheColliderNodeAndTheBodyNode) {
    Fixture f;
    f.Log(f.Ground(), "G");
    Node* car = f.Make("Car", Vec3(0, 1, 0));
    car->AddComponent<RigidBody>();
    f.Log(car, "Car");
    // The body sits on Car and the only collider on its child, so the two nodes that should hear
    // the contact are different ones.
    Node* hull = f.Box("Hull", Vec3(0, 1, 0), Vec3(1), car);
    f.Log(hull, "Hull");
    f.Steps(60);
    // The ground names the collider's node, Hull, and hears the contact once, although two nodes
    // on the other side are told. The collider's node comes before the body's.
    EXPECT_EQ(f.journal.Joined(), "G:CB(Hull) Hull:CB(Ground) Car:CB(Ground)");
}

enum class Kind { Static, Kinematic, Dynamic };

struct PairCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    Kind a;
    bool aTrigger;
    Kind b;
    bool bTrigger;
    const char* expect;  // what A hears about B in the first steps
};

// Static means a collider with no RigidBody at all; the other two kinds differ only in
// isKinematic.
Node* Place(Fixture& f, const char* name, Vec3 pos, Kind k, bool trigger) {
    Node* n = f.Make(name, pos);
    if (k != Kind::Static) {
        auto* rb = n->AddComponent<RigidBody>();
        rb->isKinematic = k == Kind::Kinematic;
        // Keeps a dynamic body from falling away from its partner during the steps.
        rb->useGravity = false;
    }
    n->AddComponent<BoxCollider>(Vec3(1))->isTrigger = trigger;
    return n;
}

class PairKinds : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairKinds, ReportOnlyWhatCanHappen) {
    const PairCase& c = GetParam();
    Fixture f;
    ContactLog* la = f.Log(Place(f, "A", Vec3(0), c.a, c.aTrigger), "A");
    // Half a metre between the centres leaves the two boxes overlapping from the start, so no
    // motion is needed to form a pair.
    ContactLog* lb = f.Log(Place(f, "B", Vec3(0.5f, 0, 0), c.b, c.bTrigger), "B");
    f.Steps(3);
    // Turns the counters into the table's word: one enter gives "trigger", no enter but a begin
    // gives "contact", neither gives "none". As a std::string it is compared with c.expect by
    // content, not by pointer.
    std::string heard = la->enters ? "trigger" : la->begins ? "contact" : "none";
    EXPECT_EQ(heard, c.expect);
    // Whatever one side hears, the other hears too.
    EXPECT_EQ(la->enters, lb->enters);
    EXPECT_EQ(la->begins, lb->begins);
}

// The rows amount to two rules: a trigger pair reports when at least one side has a body, even a
// kinematic one, and a solid pair reports only when one side is dynamic.
INSTANTIATE_TEST_SUITE_P(
    Table, PairKinds,
    ::testing::Values(
        PairCase{"StaticTriggerStaticSolid", Kind::Static, true, Kind::Static, false, "none"},
        PairCase{"StaticTriggerKinematic", Kind::Static, true, Kind::Kinematic, false, "trigger"},
        PairCase{"StaticTriggerDynamic", Kind::Static, true, Kind::Dynamic, false, "trigger"},
        PairCase{"KinematicTriggerStatic", Kind::Kinematic, true, Kind::Static, false, "trigger"},
        PairCase{"KinematicTriggerKinematic", Kind::Kinematic, true, Kind::Kinematic, false, "trigger"},
        PairCase{"TriggerTriggerWithBody", Kind::Static, true, Kind::Kinematic, true, "trigger"},
        PairCase{"DynamicKinematic", Kind::Dynamic, false, Kind::Kinematic, false, "contact"},
        PairCase{"DynamicStatic", Kind::Dynamic, false, Kind::Static, false, "contact"},
        PairCase{"KinematicStatic", Kind::Kinematic, false, Kind::Static, false, "none"},
        PairCase{"KinematicKinematic", Kind::Kinematic, false, Kind::Kinematic, false, "none"}),
    [](const auto& i) { return std::string(i.param.name); });

// A static trigger "Gate" and a kinematic "Car" that the test moves by its node.
struct GateFixture : Fixture {
    Node* gate;
    Node* car;
    GateFixture() {
        // One metre deep, so it spans z from -0.5 to 0.5; the 1 m car overlaps it while its centre
        // is within 1 m of z = 0.
        gate = Box("Gate", Vec3(0, 0, 0), Vec3(4, 2, 1));
        gate->GetComponent<Collider>()->isTrigger = true;
        Log(gate, "Gate");
        // The last argument makes the car kinematic, so it moves only when a test places it. At z
        // = -5 it starts well clear of the gate.
        car = BodyBox("Car", Vec3(0, 0, -5), Vec3(1), true);
        Log(car, "Car");
    }
    // Moves the car in equal parts with one step after each, so the world sees every position on
    // the way. DriveTo(5, 100) from z = -5 goes 0.1 m a step.
    void DriveTo(float z, int frames) {
        const float from = car->position().z;
        for (int i = 1; i <= frames; ++i) {
            // Each position is worked out from the starting point rather than added to the last
            // one, so rounding does not build up and the final frame lands on z.
            car->SetPosition(Vec3(0, 0, from + (z - from) * float(i) / float(frames)));
            Steps(1);
        }
    }
};

TEST(Triggers, PassingThroughEntersAndExitsOnceEachSide) {
    GateFixture f;
    // The car spends about 20 steps inside the gate, yet only the first may report an enter.
    f.DriveTo(5, 100);
    f.Steps(5);
    EXPECT_EQ(f.journal.Joined(), "Gate:TE(Car) Car:TE(Gate) Gate:TX(Car) Car:TX(Gate)");
}

// A car that jumps into the gate and out again between steps is seen at the next step, however
// long it stood still before (the broadphase files resting bodies apart from moving ones) and
// whether or not a query brought its box up to date first.
struct JumpCase {
    const char* name;
    // Used before the jump in and again before the jump out; with 0 the first jump precedes any
    // step, and the car enters and leaves in consecutive steps.
    int restSteps;
    bool queryBeforeStep;
};

class TriggerJumps : public ::testing::TestWithParam<JumpCase> {};

TEST_P(TriggerJumps, EnterAndExitAtTheNextStep) {
    const JumpCase& c = GetParam();
    GateFixture f;
    f.Steps(c.restSteps);
    const auto jump = [&](float z) {
        f.car->SetPosition(Vec3(0, 0, z));
        if (c.queryBeforeStep) {
            RaycastHit hit;
            // The ray starts 30 m off and points away, so it hits nothing; it is cast only for
            // what a query does to the moved car, and its result is ignored.
            f.world.Raycast(Vec3(30, 0, 0), Vec3(1, 0, 0), 1, hit);
        }
        f.Steps(1);
    };
    jump(0);
    EXPECT_EQ(f.journal.Joined(), "Gate:TE(Car) Car:TE(Gate)");
    f.Steps(c.restSteps);
    jump(-5);
    EXPECT_EQ(f.journal.Joined(), "Gate:TE(Car) Car:TE(Gate) Gate:TX(Car) Car:TX(Gate)");
}

INSTANTIATE_TEST_SUITE_P(Table, TriggerJumps,
                         ::testing::Values(JumpCase{"JustPlaced", 0, false},
                                           JumpCase{"JustPlacedQueried", 0, true},
                                           JumpCase{"Rested", 10, false},
                                           JumpCase{"RestedQueried", 10, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Triggers, DestroyingMidOverlapEndsAtOnceAndNothingFollows) {
    GateFixture f;
    f.DriveTo(0, 10);
    ASSERT_EQ(f.journal.Joined(), "Gate:TE(Car) Car:TE(Gate)");
    f.journal.Clear();
    // The end must arrive inside this call, since the journal is read before another step runs.
    Engine::Destroy(f.car);
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Car)");  // the destroyed side hears nothing
    f.Steps(20);
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Car)");
    // The journal alone would not show a pair that was kept without reporting.
    EXPECT_EQ(f.world.activePairCount(), 0u);
}

TEST(Triggers, DeactivatingEndsAndReactivatingBeginsAgain) {
    GateFixture f;
    f.DriveTo(0, 10);
    f.journal.Clear();
    f.car->SetActive(false);
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Car)");  // the car's own behaviours are off
    f.Steps(5);
    // The car has not moved, so becoming active inside the gate has to count as a fresh enter, and
    // the car's own log hears it again.
    f.car->SetActive(true);
    f.Steps(2);
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Car) Gate:TE(Car) Car:TE(Gate)");
}

TEST(Triggers, DisablingOnlyTheColliderEndsBothSides) {
    GateFixture f;
    f.DriveTo(0, 10);
    f.journal.Clear();
    // The node and its log stay active, so the car hears its own exit here, unlike when the whole
    // node is deactivated.
    f.car->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Car) Car:TX(Gate)");
    f.Steps(5);
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Car) Car:TX(Gate)");
}

TEST(Triggers, ABodysTriggerPartReportsToItsNodeAndTheBodysNode) {
    Fixture f;
    Node* post = f.Box("Post", Vec3(0, 0, 10), Vec3(1));
    f.Log(post, "Post");
    // A falling body with a trigger sensor on a child node, as a car carries its detector.
    Node* car = f.BodyBox("Car", Vec3(0, 0, 0), Vec3(1));
    car->GetComponent<RigidBody>()->useGravity = false;
    f.Log(car, "Car");
    Node* detector = f.Make("Detector", Vec3(0, 0, 0), car);
    // The sphere surrounds the car's own box, so a sensor that reported its own body would do so
    // within the first two steps.
    detector->AddComponent<SphereCollider>(3.0f)->isTrigger = true;
    f.Log(detector, "Det");
    f.Steps(2);
    EXPECT_EQ(f.journal.Joined(), "");  // the sensor never meets its own body
    car->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 0, 10));
    // 8 m in 40 steps at 10 m/s is 0.02 s a step. The sphere's front goes from z = 3 to 11, past
    // the post's near face at 9.5, while the box's front stops at 8.5.
    f.Steps(40);  // 8 m: the sensor reaches the post, the body stops short of it
    EXPECT_EQ(f.journal.Joined(), "Post:TE(Detector) Det:TE(Post) Car:TE(Post)");
    // Three reports come from a single pair: the detector's node and the body's node both hear
    // about the same two colliders.
    EXPECT_EQ(f.world.activePairCount(), 1u);
}

TEST(Triggers, MovingAColliderToAnotherBodyEndsItsPairs) {
    Fixture f;
    Node* gate = f.Box("Gate", Vec3(0), Vec3(6));
    gate->GetComponent<Collider>()->isTrigger = true;
    f.Log(gate, "Gate");
    Node* a = f.BodyBox("A", Vec3(0), Vec3(1), true);
    f.Log(a, "A");
    Node* b = f.Make("B", Vec3(0));
    b->AddComponent<RigidBody>()->isKinematic = true;
    f.Log(b, "B");
    Node* part = f.Box("Part", Vec3(1, 0, 0), Vec3(1), a);
    f.Steps(2);
    f.journal.Clear();
    // Part stays inside the gate throughout; only the body it belongs to changes. A has a collider
    // of its own in the gate, and that pair must carry on, so no Gate:TX(A) is expected.
    part->SetParent(b);
    f.Steps(2);
    // The pair was reported through A's node; it ends there and begins again through B's.
    EXPECT_EQ(f.journal.Joined(), "Gate:TX(Part) A:TX(Gate) Gate:TE(Part) B:TE(Gate)");
    EXPECT_EQ(part->GetComponent<Collider>()->attachedRigidbody(), b->GetComponent<RigidBody>());
}

TEST(Triggers, EndsComeBeforeBeginsWithinAStep) {
    Fixture f;
    // "Later" is created first, so pair order alone would put its begin ahead of the other's end.
    Node* later = f.Box("Later", Vec3(0, 0, 10), Vec3(2));
    later->GetComponent<Collider>()->isTrigger = true;
    f.Log(later, "Later");
    Node* first = f.Box("First", Vec3(0, 0, 0), Vec3(2));
    first->GetComponent<Collider>()->isTrigger = true;
    f.Log(first, "First");
    Node* car = f.BodyBox("Car", Vec3(0), Vec3(1), true);
    f.Log(car, "Car");
    f.Steps(2);
    f.journal.Clear();
    // One jump leaves First and reaches Later, so an end and a begin fall in the same step.
    car->SetPosition(Vec3(0, 0, 10));
    f.Steps(1);
    EXPECT_EQ(f.journal.Joined(), "First:TX(Car) Car:TX(First) Later:TE(Car) Car:TE(Later)");
}

TEST(Triggers, SimultaneousPairsArriveInSerialOrder) {
    Fixture f;
    // All three gates stand in the same place, so the car meets them in one step and only their
    // creation order can tell the pairs apart.
    for (const char* name : {"One", "Two", "Three"}) {
        Node* g = f.Box(name, Vec3(0), Vec3(3));
        g->GetComponent<Collider>()->isTrigger = true;
        f.Log(g, name);
    }
    // Parked out of reach, and kinematic so that it does not fall; the first step therefore finds
    // no pair.
    Node* car = f.BodyBox("Car", Vec3(0, 50, 0), Vec3(1), true);
    f.Log(car, "Car");
    f.Steps(1);
    car->SetPosition(Vec3(0));
    f.Steps(1);
    // Delivery goes pair by pair: both sides of one pair hear it before the next pair begins.
    EXPECT_EQ(f.journal.Joined(),
              "One:TE(Car) Car:TE(One) Two:TE(Car) Car:TE(Two) Three:TE(Car) Car:TE(Three)");
}

TEST(Triggers, AHandlerDestroyingALaterPairCancelsItsBegin) {
    Fixture f;
    Node* g1 = f.Box("G1", Vec3(0), Vec3(3));
    g1->GetComponent<Collider>()->isTrigger = true;
    ContactLog* l1 = f.Log(g1, "G1");
    Node* g2 = f.Box("G2", Vec3(0), Vec3(3));
    g2->GetComponent<Collider>()->isTrigger = true;
    f.Log(g2, "G2");
    // Runs while the step's events are being delivered, when the car's meeting with G2 is still
    // waiting its turn.
    l1->onEnter = [g2](Collider&) { Engine::Destroy(g2); };
    Node* car = f.BodyBox("Car", Vec3(0, 50, 0), Vec3(1), true);
    f.Log(car, "Car");
    f.Steps(1);
    car->SetPosition(Vec3(0));
    f.Steps(5);
    // G2 appears neither as an enter nor as an exit: a begin that was never delivered needs no
    // end. The G1 pair still reaches the car.
    EXPECT_EQ(f.journal.Joined(), "G1:TE(Car) Car:TE(G1)");
}

TEST(Triggers, AHandlerDestroyingTheOtherSideGetsTheEndAfterItsBegin) {
    Fixture f;
    Node* gate = f.Box("Gate", Vec3(0), Vec3(3));
    gate->GetComponent<Collider>()->isTrigger = true;
    ContactLog* lg = f.Log(gate, "Gate");
    Node* car = f.BodyBox("Car", Vec3(0, 50, 0), Vec3(1), true);
    f.Log(car, "Car");
    // Destroys the car between the gate's enter and the car's own, so the car hears neither event
    // while the gate gets a matching exit.
    lg->onEnter = [car](Collider&) { Engine::Destroy(car); };
    f.Steps(1);
    car->SetPosition(Vec3(0));
    f.Steps(5);
    EXPECT_EQ(f.journal.Joined(), "Gate:TE(Car) Gate:TX(Car)");
}

TEST(Contacts, RemovingTheBodyEndsItsContacts) {
    Fixture f;
    f.Log(f.Ground(), "G");
    Node* box = f.BodyBox("Box", Vec3(0, 0.6f, 0));
    f.Log(box, "B");
    f.Steps(30);
    f.journal.Clear();
    // Only the component goes; the collider and the log remain, so the box hears the end as well,
    // and at once.
    Engine::Destroy(box->GetComponent<RigidBody>());
    EXPECT_EQ(f.journal.Joined(), "G:CE(Box) B:CE(Ground)");
    f.Steps(10);  // now static on static: nothing more
    EXPECT_EQ(f.journal.Joined(), "G:CE(Box) B:CE(Ground)");
}

TEST(Contacts, DestroyingTheGroundDropsWhatLayOnIt) {
    Fixture f;
    Node* ground = f.Ground();
    f.Log(ground, "G");
    Node* box = f.BodyBox("Box", Vec3(0, 0.6f, 0));
    f.Log(box, "B");
    f.Steps(250);  // asleep by now
    f.journal.Clear();
    Engine::Destroy(ground);
    EXPECT_EQ(f.journal.Joined(), "B:CE(Ground)");
    f.Steps(20);
    // A sleeping box that was not woken would hang in the air with its height unchanged.
    EXPECT_LT(box->position().y, 0.0f);  // woken up and falling
}

// Builds a fresh world each time and returns its whole event order and final positions as text, so
// two runs compare as strings. Positions are printed to the stream's default six significant
// digits.
std::string PileRun() {
    Fixture f;
    f.Log(f.Ground(), "G");
    for (int i = 0; i < 5; ++i) {
        // Each box is shifted 0.1 m and turned 10 degrees further than the one below, so the pile
        // lands unevenly and small differences between runs could grow.
        Node* b = f.BodyBox("B" + std::to_string(i), Vec3(0.1f * float(i), 0.6f + 1.2f * float(i), 0));
        b->SetEulerAngles(Vec3(0, 10.0f * float(i), 0));
        f.Log(b, "B" + std::to_string(i));
    }
    f.Steps(120);
    std::ostringstream out;
    out << f.journal.Joined();
    for (int i = 0; i < 5; ++i) {
        const Vec3 p = f.engine.FindNode("B" + std::to_string(i))->position();
        out << " " << p.x << "," << p.y << "," << p.z;
    }
    return out.str();
}

TEST(Contacts, TheSameWorldRunsTheSameWay) {
    EXPECT_EQ(PileRun(), PileRun());
}

struct LayerCase {
    const char* name;
    int boxLayer, groundLayer;
    int ignoreA, ignoreB;  // -1: ignore nothing
    bool rests;
};

class LayerMatrix : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerMatrix, DecidesWhatMeets) {
    const LayerCase& c = GetParam();
    Fixture f;
    // Tests for 0 or more because 0 is a valid layer; the pair is set before any collider exists.
    if (c.ignoreA >= 0) f.world.IgnoreLayerCollision(c.ignoreA, c.ignoreB);
    Node* ground = f.Ground();
    ground->SetLayer(c.groundLayer);
    ContactLog* lg = f.Log(ground, "G");
    Node* box = f.BodyBox("Box", Vec3(0, 1, 0));
    box->SetLayer(c.boxLayer);
    f.Steps(60);
    // A box at rest on the ground has its centre near 0.5, while one that passes through is far
    // below after 60 steps, so 0.4 tells them apart.
    EXPECT_EQ(box->position().y > 0.4f, c.rests);
    EXPECT_EQ(lg->begins > 0, c.rests);
}

// Ignoring 8 with 10 must leave 8 with 9 alone, the order of the two layers must not matter, and a
// layer can be kept apart from itself.
INSTANTIATE_TEST_SUITE_P(Table, LayerMatrix,
                         ::testing::Values(LayerCase{"Default", 8, 9, -1, -1, true},
                                           LayerCase{"Ignored", 8, 9, 8, 9, false},
                                           LayerCase{"IgnoredEitherOrder", 8, 9, 9, 8, false},
                                           LayerCase{"OtherPairIgnored", 8, 9, 8, 10, true},
                                           LayerCase{"SameLayerIgnored", 8, 8, 8, 8, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Layers, IgnoringAtRunTimeDropsAnExistingContact) {
    Fixture f;
    Node* ground = f.Ground();
    ground->SetLayer(9);
    f.Log(ground, "G");
    Node* box = f.BodyBox("Box", Vec3(0, 0.6f, 0));
    box->SetLayer(8);
    f.Steps(250);  // resting and asleep
    ASSERT_EQ(f.journal.Joined(), "G:CB(Box)");
    f.world.IgnoreLayerCollision(8, 9);
    // Read with the layers swapped, as the setting belongs to the pair and not to an order.
    EXPECT_TRUE(f.world.GetIgnoreLayerCollision(9, 8));
    // The box is asleep, so the change has to wake it as well as end the contact, or it would not
    // fall.
    f.Steps(30);
    EXPECT_EQ(f.journal.Joined(), "G:CB(Box) G:CE(Box)");
    EXPECT_LT(box->position().y, 0.0f);
    f.world.IgnoreLayerCollision(8, 9, false);
    EXPECT_FALSE(f.world.GetIgnoreLayerCollision(8, 9));
}

TEST(Layers, TriggersFollowTheMatrixToo) {
    Fixture f;
    f.world.IgnoreLayerCollision(3, 4);
    Node* gate = f.Box("Gate", Vec3(0), Vec3(3));
    gate->GetComponent<Collider>()->isTrigger = true;
    gate->SetLayer(3);
    ContactLog* lg = f.Log(gate, "Gate");
    Node* car = f.BodyBox("Car", Vec3(0), Vec3(1), true);
    car->SetLayer(4);
    f.Steps(3);
    EXPECT_EQ(lg->enters, 0);
    car->SetLayer(5);  // a layer change is picked up at the next step
    // The car never moves; the layer change alone has to create the pair.
    f.Steps(2);
    EXPECT_EQ(lg->enters, 1);
}

TEST(Layers, EachChildOfACompoundKeepsItsOwnLayer) {
    Fixture f;
    f.world.IgnoreLayerCollision(8, 9);
    Node* ground = f.Ground();
    ground->SetLayer(9);
    f.Log(ground, "G");
    Node* raft = f.Make("Raft", Vec3(0, 1, 0));
    auto* rb = raft->AddComponent<RigidBody>();
    // The keel stands to one side of the raft's centre, so without this the raft would tip over
    // instead of resting level.
    rb->constraints = kFreezeRotation;
    // The float reaches 0.2 m deeper than the keel: were it solid, it would lift the raft.
    Node* flt = f.Box("Float", Vec3(-1, 0.3f, 0), Vec3(1, 1, 1), raft);
    flt->SetLayer(8);
    f.Box("Keel", Vec3(1, 0.5f, 0), Vec3(1, 1, 1), raft);
    f.Steps(60);
    EXPECT_NEAR(raft->position().y, 1.0f, 0.03f);  // held up by the keel alone
    EXPECT_EQ(f.journal.Joined(), "G:CB(Keel)");
}

TEST(Layers, OutOfRangeIsReported) {
    Fixture f;
    // Must exist before the call whose message it is to catch.
    LogCapture capture;
    f.world.IgnoreLayerCollision(3, 32);
    EXPECT_TRUE(capture.Contains("IgnoreLayerCollision"));
    // Asking about a layer out of range answers false rather than failing.
    EXPECT_FALSE(f.world.GetIgnoreLayerCollision(3, 32));
}

}  // namespace

namespace {

// A car body with a big sensing sphere on layer 2 beside a finish trigger on layer 8: the body
// hears the trigger through its sphere unless the scene's settings keep those layers apart.
TEST(PhysicsSettingsTest, IgnoredLayerPairsKeepASensorFromTriggeringTheBody) {
    // Each pass gets its own world; the first shows that the sensor does trigger the body, without
    // which the second would prove nothing.
    for (bool separated : {false, true}) {
        Fixture f;
        if (separated) {
            Node* settings = f.engine.CreateNode("Settings");
            auto s = std::make_unique<PhysicsSettings>();
            // Filled in before the component is attached. The bad second pair must not keep the
            // first from taking effect.
            s->ignoredLayerPairs = {Vec2(2, 8), Vec2(40, 1)};  // the second pair is out of range
            // Attaching reports the bad pair, so echo is off just for that call and then back on
            // for the rest of the run.
            platform::SetLogEcho(false);
            settings->AttachComponent(std::move(s));
            platform::SetLogEcho(true);
        }
        Node* car = f.BodyBox("Car", Vec3(0, 5, 0));
        car->GetComponent<RigidBody>()->useGravity = false;
        f.Log(car, "car");
        Node* sensor = f.Make("Sensor", Vec3(0), car);
        sensor->SetLayer(2);
        auto* sphere = sensor->AddComponent<SphereCollider>();
        // The finish box's near face is 29 m away in x, well inside the sphere but far from the
        // car's own box, so only the sensor can cause the enter.
        sphere->radius = 50;
        sphere->isTrigger = true;
        Node* finish = f.Box("Finish", Vec3(30, 5, 0), Vec3(2, 4, 10));
        finish->SetLayer(8);
        finish->GetComponent<BoxCollider>()->isTrigger = true;
        f.Steps(3);
        // Searches for one entry instead of comparing the whole journal, since only the car's
        // enter matters here.
        EXPECT_EQ(f.journal.Joined().find("car:TE(Finish)") != std::string::npos, !separated)
            << (separated ? "separated: " : "together: ") << f.journal.Joined();
    }
}

}  // namespace
