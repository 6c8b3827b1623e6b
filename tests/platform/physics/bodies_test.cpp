// Rigid bodies: falling and writing back, node transforms as the truth, kinematic motion, force
// modes, drag, freeze flags, mass properties, sleep and runtime changes.
#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/core/log.h"

using namespace physicstest;

namespace {

// Drives rigid bodies through a physics world built fresh for each test or friction case, so
// nothing carries over from one to the next. The usual path is to build nodes with bodies and
// colliders, change a field or call a method, run a fixed number of steps, then read the pose back
// from the node and the velocity from the body. Expected numbers are worked out by hand from the
// step length, so step counts and tolerances belong together. A step lasts 0.02 s, which makes 50
// steps one second.
constexpr float kDt = Time::kPhysicsStep;

TEST(Bodies, FallUnderGravityAndWriteThePoseBack) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0, 10, 0));
    // Fifty steps are one second, so the speed ends at 9.81 m/s. The drop is 9.81 * 0.0004 * 1275
    // = 5.003 m, while the continuous formula gives 4.905 m. The 0.01 tolerance tells the two
    // apart, so a change of integration order fails here.
    f.Steps(50);
    // Semi-implicit Euler: after n steps the body has dropped g dt² n(n+1)/2.
    const float expected = 10.0f - 9.81f * kDt * kDt * 50 * 51 / 2;
    EXPECT_NEAR(box->position().y, expected, 0.01f);
    EXPECT_NEAR(box->GetComponent<RigidBody>()->velocity().y, -9.81f, 0.01f);
}

TEST(Bodies, WorldGravityAndUseGravity) {
    Fixture f;
    f.world.SetGravity(Vec3(0, 0, 5));
    Node* a = f.BodyBox("A", Vec3(0, 0, 0));
    Node* b = f.BodyBox("B", Vec3(10, 0, 0));
    b->GetComponent<RigidBody>()->useGravity = false;
    f.Steps(10);
    // Ten steps of 0.02 s at 5 m/s² give 1 m/s along Z. Body B must show neither this gravity nor
    // the usual downward one, hence the checks on both of its axes.
    EXPECT_NEAR(a->GetComponent<RigidBody>()->velocity().z, 5 * 10 * kDt, 1e-3f);
    EXPECT_FLOAT_EQ(b->position().z, 0.0f);
    EXPECT_FLOAT_EQ(b->position().y, 0.0f);
}

TEST(Bodies, RestsOnTheGroundAndFallsAsleep) {
    Fixture f;
    f.Ground();
    Node* box = f.BodyBox("Box", Vec3(0, 2, 0));
    auto* rb = box->GetComponent<RigidBody>();
    // Five seconds. The 1.5 m fall takes little more than half a second, and the rest is time to
    // settle and fall asleep. The unit cube then rests with its centre half a metre above the
    // ground's top at y = 0.
    f.Steps(250);
    EXPECT_NEAR(box->position().y, 0.5f, 0.03f);
    EXPECT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

TEST(Bodies, ASleepingBodyStaysOnTheGroundAndFallsWhenTheGroundMoves) {
    Fixture f;
    Node* ground = f.Ground();
    Node* box = f.BodyBox("Box", Vec3(0, 2, 0));
    ContactLog* log = f.Log(box, "box");
    auto* rb = box->GetComponent<RigidBody>();
    f.Steps(250);
    ASSERT_TRUE(rb->IsSleeping());
    ASSERT_EQ(log->begins, 1);
    f.Steps(100);  // asleep on the ground: the contact holds
    EXPECT_EQ(log->ends, 0);
    EXPECT_TRUE(rb->IsSleeping());
    // Nothing touches the sleeping box itself here: losing its support has to wake it and end the
    // contact.
    ground->SetPosition(Vec3(0, -3, 0));
    // The count is bounded on both sides. In 0.6 s the box falls about 1.8 m, from 0.5 to roughly
    // -1.3, so it is clearly below zero but has not yet reached the lowered ground, where it would
    // rest at -2.5.
    f.Steps(30);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_LT(box->position().y, 0.0f);
    EXPECT_EQ(log->ends, 1);
}

TEST(Bodies, MovingADynamicNodeTeleportsAndKeepsVelocity) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0, 0, 0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity(Vec3(5, 0, 0));
    f.Steps(1);
    // Writing to the node between steps overrides the simulated pose. The next step starts from x
    // = 100 and adds 5 * 0.02, giving 100.1. The jump of almost 100 m must not turn into velocity.
    box->SetPosition(Vec3(100, 3, 0));
    f.Steps(1);
    EXPECT_NEAR(box->position().x, 100 + 5 * kDt, 1e-3f);
    EXPECT_NEAR(box->position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 5.0f, 1e-4f);
}

TEST(Bodies, MovingAParentMovesTheBodyUnderIt) {
    Fixture f;
    Node* holder = f.Make("Holder");
    Node* box = f.Make("Box", Vec3(0), holder);
    box->AddComponent<RigidBody>()->useGravity = false;
    box->AddComponent<BoxCollider>();
    f.Steps(1);
    // Only the parent is written, so the body has to notice a change in its world pose that did
    // not come from its own node.
    holder->SetPosition(Vec3(0, 0, 20));
    f.Steps(1);
    EXPECT_NEAR(box->position().z, 20.0f, 1e-4f);
    RaycastHit hit;
    // The ray starts at z = 10 and looks away from the origin, so a collider left behind at the
    // old place would be missed. A hit proves that the collision shape moved along with the node.
    ASSERT_TRUE(f.world.Raycast(Vec3(0, 0, 10), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.node(), box);
}

TEST(Bodies, KinematicFollowsItsNodeAndPushesDynamicBodies) {
    Fixture f;
    f.Ground();
    Node* pusher = f.BodyBox("Pusher", Vec3(-3, 0.5f, 0), Vec3(1), true);
    Node* crate = f.BodyBox("Crate", Vec3(0, 0.5f, 0));
    f.Steps(5);
    // Sixty moves of 0.05 m take the pusher from x = -3 to 0. Its front face then stands at 0.5,
    // so a crate that was not passed through has its centre near 1 or beyond. The node is moved
    // before each step because the step turns that difference into the kinematic velocity.
    for (int i = 0; i < 60; ++i) {
        pusher->SetPosition(pusher->position() + Vec3(0.05f, 0, 0));  // 2.5 m/s
        f.Steps(1);
    }
    EXPECT_NEAR(pusher->position().x, 0.0f, 1e-4f);  // the kinematic body is where its node says
    EXPECT_GT(crate->position().x, 0.5f);            // and it shoved the crate ahead of it
    EXPECT_NEAR(pusher->GetComponent<RigidBody>()->velocity().x, 2.5f, 0.05f);
}

TEST(Bodies, KinematicMovePositionMovesOverTheNextStep) {
    Fixture f;
    Node* k = f.BodyBox("K", Vec3(0), Vec3(1), true);
    auto* rb = k->GetComponent<RigidBody>();
    f.Steps(1);
    // Both calls only set a target. The node keeps its old pose until the step, which covers the
    // whole metre at once and so reports 1 / 0.02 = 50 m/s.
    rb->MovePosition(Vec3(1, 0, 0));
    rb->MoveRotation(math::FromEuler(0, 90, 0));
    EXPECT_FLOAT_EQ(k->position().x, 0.0f);  // not before the step
    f.Steps(1);
    EXPECT_NEAR(k->position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(math::AngleBetween(k->rotation(), math::FromEuler(0, 90, 0)), 0.0f, 0.01f);
    EXPECT_NEAR(rb->velocity().x, 1.0f / kDt, 0.01f);
}

TEST(Bodies, KinematicSetPositionJumpsWithoutSweeping) {
    Fixture f;
    Node* k = f.BodyBox("K", Vec3(0), Vec3(1), true);
    auto* rb = k->GetComponent<RigidBody>();
    f.Steps(2);
    // Setting the position on the body is a jump and leaves the velocity at zero. Writing to the
    // node of a kinematic body, as done further down, counts as travel and gives 50 m/s for one
    // metre. For a dynamic body the node write is a teleport instead.
    rb->SetPosition(Vec3(50, 0, 0));
    f.Steps(1);
    EXPECT_FLOAT_EQ(k->position().x, 50.0f);
    EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 1e-4f);
    k->SetPosition(Vec3(51, 0, 0));  // the node moving is a motion
    f.Steps(1);
    EXPECT_NEAR(rb->velocity().x, 1.0f / kDt, 0.01f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedVelocity;  // after one step of (10, 0, 0) on a 2 kg body
};

class ForceModes : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAsTheModeSays) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->mass = 2;
    rb->useGravity = false;
    // Gravity is off and nothing has been applied yet, so the body is still at rest when the force
    // is added.
    f.Steps(1);
    rb->AddForce(Vec3(10, 0, 0), GetParam().mode);
    f.Steps(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedVelocity, 1e-4f);
    f.Steps(1);  // forces last one step; impulses are not repeated
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedVelocity, 1e-4f);
}

// Worked for a push of 10 on 2 kg: Force gives 10 / 2 * 0.02 = 0.1, Acceleration ignores the mass
// and gives 0.2, Impulse ignores the step length and gives 5, and VelocityChange ignores both and
// gives 10. The names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f / 2 * kDt},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 10.0f * kDt},
                                           ForceCase{"Impulse", ForceMode::Impulse, 5.0f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Bodies, TorqueModesAndForceAtPositionSpin) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0), Vec3(1));
    auto* rb = box->GetComponent<RigidBody>();
    rb->useGravity = false;
    // The spin is compared to within 1e-4, so damping must not take a share of it during the step.
    rb->angularDrag = 0;
    f.Steps(1);
    rb->AddTorque(Vec3(0, 3, 0), ForceMode::VelocityChange);
    f.Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 3.0f, 1e-4f);
    // Clears the spin so that the next step shows the impulse alone. The body has turned a little
    // by now, but it has not moved, and a cube's inertia is the same in every orientation, so the
    // numbers below still hold.
    rb->SetAngularVelocity(Vec3(0));
    // A push off-centre both moves the body and spins it; through the centre it only moves.
    rb->AddForceAtPosition(Vec3(0, 0, 1), Vec3(0.5f, 0, 0), ForceMode::Impulse);
    f.Steps(1);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f);
    // Unit cube of 1 kg: I = 1/6; the impulse's moment about Y is -0.5.
    EXPECT_NEAR(rb->angularVelocity().y, -0.5f / (1.0f / 6.0f), 0.05f);
}

TEST(Bodies, DragSlowsBySetFactorPerStep) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->drag = 1.0f;
    rb->SetVelocity(Vec3(10, 0, 0));
    f.Steps(10);
    // Each step divides the velocity by 1 + drag * dt: 10 / 1.02^10 = 8.203. Exponential decay
    // would give 8.187 and multiplying by 1 - drag * dt would give 8.171, both outside the
    // tolerance.
    EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / (1.0f + kDt), 10.0f), 0.01f);
}

// One row of the freeze table. The two kept-still vectors must agree with the flags in
// constraints, because an axis marked 0 is required to move, not merely allowed to. The impulse is
// applied as a velocity change too, so mass plays no part.
struct FreezeCase {
    const char* name;
    int constraints;
    Vec3 impulse;
    Vec3 torque;     // as a velocity change
    Vec3 keptStill;  // 1 on the axes that must not move
    Vec3 keptStillRot;
};

class FreezeFlags : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(FreezeFlags, HoldTheFrozenAxes) {
    const FreezeCase& c = GetParam();
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0, 5, 0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->constraints = c.constraints;
    f.Steps(1);
    rb->AddForce(c.impulse, ForceMode::VelocityChange);
    rb->AddTorque(c.torque, ForceMode::VelocityChange);
    // In 0.4 s a free axis at 1 m/s covers about 0.4 m, well over the 0.1 m asked for. The
    // impulses leave Y at zero, since gravity supplies the motion there: about 0.9 m counting the
    // step before.
    f.Steps(20);
    const Vec3 moved = box->position() - Vec3(0, 5, 0);
    const Vec3 spin = rb->angularVelocity();
    // Free axes are checked as strictly as frozen ones, so a flag that holds too much fails just
    // like one that holds too little.
    for (int axis = 0; axis < 3; ++axis) {
        if (c.keptStill[axis] > 0) {
            EXPECT_NEAR(moved[axis], 0.0f, 1e-5f) << "axis " << axis;
        } else {
            EXPECT_GT(std::abs(moved[axis]), 0.1f) << "axis " << axis;
        }
        if (c.keptStillRot[axis] > 0) {
            EXPECT_NEAR(spin[axis], 0.0f, 1e-5f) << "rotation axis " << axis;
        } else {
            EXPECT_GT(std::abs(spin[axis]), 0.5f) << "rotation axis " << axis;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreezeFlags,
    ::testing::Values(
        FreezeCase{"None", kFreezeNone, Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0), Vec3(0)},
        FreezeCase{"PositionY", kFreezePositionY, Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0, 1, 0), Vec3(0)},
        FreezeCase{"PositionXZ", kFreezePositionX | kFreezePositionZ, Vec3(1, 0, 1), Vec3(1, 1, 1),
                   Vec3(1, 0, 1), Vec3(0)},
        FreezeCase{"RotationOnlyZ", kFreezeRotationZ, Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0), Vec3(0, 0, 1)},
        FreezeCase{"AllRotation", kFreezeRotation, Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(0), Vec3(1)},
        FreezeCase{"All", kFreezeAll, Vec3(1, 0, 1), Vec3(1, 1, 1), Vec3(1), Vec3(1)}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Bodies, ReleasingFreezeFlagsLetsTheBodyGo) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0, 5, 0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->constraints = kFreezeAll;
    f.Steps(10);
    EXPECT_FLOAT_EQ(box->position().y, 5.0f);
    rb->SetConstraints(kFreezeNone);
    // Ten steps of free fall are 9.81 * 0.0004 * 55 = 0.216 m, which brings the box to about 4.78.
    f.Steps(10);
    EXPECT_LT(box->position().y, 4.9f);
}

// Between steps a query brings in new freeze flags: their clamp of the velocity shows at once.
TEST(Bodies, QueriesBetweenStepsBringInFreezeFlags) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0, 5, 0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->useGravity = false;
    f.Steps(1);
    rb->SetVelocity(Vec3(3, 0, 2));
    rb->constraints = kFreezePositionX;
    RaycastHit hit;
    // The ray is cast for its side effect as much as for the hit: it makes the world take in the
    // new flags without a step. The X part of the velocity, 3, is then gone while Z keeps its 2.
    EXPECT_TRUE(f.world.Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20, hit));
    EXPECT_EQ(rb->velocity(), Vec3(0, 0, 2));
    f.Steps(1);
    EXPECT_NEAR(box->position().z, 2 * kDt, 1e-4f);
    EXPECT_EQ(box->position().x, 0.0f);
}

TEST(Bodies, InertiaComesFromTheCollidersAroundTheCentreOfMass) {
    Fixture f;
    Node* single = f.BodyBox("Single", Vec3(0), Vec3(1, 2, 3));
    // Two unit cubes 1 m either side of the body's origin.
    Node* pair = f.Make("Pair", Vec3(10, 0, 0));
    auto* prb = pair->AddComponent<RigidBody>();
    prb->mass = 2;
    f.Box("L", Vec3(9, 0, 0), Vec3(1), pair);
    f.Box("R", Vec3(11, 0, 0), Vec3(1), pair);
    // Brings the bodies and colliders into the world without advancing time, so the mass
    // properties can be read before any step.
    f.world.SyncTransforms();
    const Vec3 i1 = single->GetComponent<RigidBody>()->inertiaTensor();
    // For a solid box each axis uses the other two sides, m(a² + b²) / 12. With sides 1, 2, 3 and
    // 1 kg that gives 1.083, 0.833 and 0.417.
    EXPECT_NEAR(i1.x, (4.0f + 9.0f) / 12.0f, 0.01f);
    EXPECT_NEAR(i1.y, (1.0f + 9.0f) / 12.0f, 0.01f);
    EXPECT_NEAR(i1.z, (1.0f + 4.0f) / 12.0f, 0.01f);
    const Vec3 i2 = prb->inertiaTensor();
    // The 2 kg are shared by two equal cubes, 1 kg each. About X, the line through both, their own
    // inertia simply adds up to 2/6. About Y and Z each cube also adds 1 kg * (1 m)² for its
    // distance from the centre, which makes 2.333.
    EXPECT_NEAR(i2.x, 2.0f / 6.0f, 0.01f);
    EXPECT_NEAR(i2.y, 2.0f / 6.0f + 2.0f, 0.01f);
    EXPECT_NEAR(i2.z, 2.0f / 6.0f + 2.0f, 0.01f);
}

TEST(Bodies, CentreOfMassDecidesWhereAPushSpins) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0));
    auto* rb = box->GetComponent<RigidBody>();
    rb->useGravity = false;
    rb->centerOfMass = Vec3(0.5f, 0, 0);
    f.Steps(1);
    EXPECT_NEAR(rb->worldCenterOfMass().x, 0.5f, 1e-5f);
    // Pushing through the shifted centre moves without spin; through the node's origin it spins.
    rb->AddForceAtPosition(Vec3(0, 0, 1), Vec3(0.5f, 0, 0), ForceMode::Impulse);
    f.Steps(1);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-4f);
    // The node's origin now lies 0.5 m to the -X side of the centre of mass, so the push along +Z
    // has a moment of +0.5 about Y. The body has drifted slightly along Z since the first push,
    // but that is the direction of the force and does not change the moment.
    rb->AddForceAtPosition(Vec3(0, 0, 1), Vec3(0, 0, 0), ForceMode::Impulse);
    f.Steps(1);
    EXPECT_GT(rb->angularVelocity().y, 0.5f);
    // The node keeps its own origin: the body turns about the centre of mass, not about it.
    f.Steps(10);
    EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - box->position()), 0.5f, 1e-4f);
}

TEST(Bodies, CentreOfMassFollowsTheCollidersUntilSet) {
    Fixture f;
    Node* body = f.Make("Body", Vec3(0, 10, 0));
    auto* rb = body->AddComponent<RigidBody>();
    rb->useGravity = false;
    Node* part = f.Box("Part", Vec3(2, 10, 0), Vec3(1), body);
    f.Steps(1);
    EXPECT_TRUE(rb->automaticCenterOfMass());
    // The field works both ways: the step writes the computed centre into it, and code may write
    // its own. The part sits 2 m from the body's origin and is the only collider, so the centre is
    // the part's middle.
    EXPECT_NEAR(rb->centerOfMass.x, 2.0f, 1e-4f);  // written back for readers
    // A push through the part's middle only moves the body.
    rb->AddForceAtPosition(Vec3(0, 0, 1), Vec3(2, 10, 0), ForceMode::Impulse);
    f.Steps(1);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.0f, 1e-4f);
    part->SetLocalPosition(Vec3(-1, 0, 0));
    f.Steps(1);
    EXPECT_NEAR(rb->centerOfMass.x, -1.0f, 1e-4f);
    // A plain write to the field is enough to end automatic mode; the next step must tell it from
    // its own earlier result. The part is moved to 3 at the same time to show that the centre no
    // longer follows it.
    rb->centerOfMass = Vec3(0.5f, 0, 0);  // set by code: it stays there
    part->SetLocalPosition(Vec3(3, 0, 0));
    f.Steps(1);
    EXPECT_FALSE(rb->automaticCenterOfMass());
    EXPECT_NEAR(rb->centerOfMass.x, 0.5f, 1e-6f);
    // Returns to automatic mode. The part has been at 3 all along, so the next step yields 3
    // without another move.
    rb->ResetCenterOfMass();
    f.Steps(1);
    EXPECT_NEAR(rb->centerOfMass.x, 3.0f, 1e-4f);
}

// Far from the origin a travelling body's parts keep the exact place they had in it (the mass,
// inertia and centre are not worked out again), while parts moved within it still count.
TEST(Bodies, PartsKeepTheirPlaceWhileTheBodyTravels) {
    Fixture f;
    Node* body = f.Make("Body", Vec3(3000, 50, -2500));
    auto* rb = body->AddComponent<RigidBody>();
    rb->useGravity = false;
    rb->mass = 1200;
    Node* mount = f.Make("Mount", Vec3(0), body);
    mount->SetLocalPosition(Vec3(0));
    Node* nose = f.Make("Nose", Vec3(0), mount);
    nose->SetLocalPosition(Vec3(0, 0.3f, 1.7f));
    nose->SetLocalEulerAngles(Vec3(0, 20, 0));
    auto* noseBox = nose->AddComponent<BoxCollider>(Vec3(1.6f, 0.5f, 1));
    Node* cab = f.Make("Cab", Vec3(0), body);
    cab->SetLocalPosition(Vec3(0, 0.9f, -0.4f));
    cab->AddComponent<BoxCollider>(Vec3(1.4f, 0.8f, 2));
    f.Steps(1);
    // These are compared exactly in the loop, not within a tolerance. Near 3000 neighbouring
    // floats are about 0.00024 apart, so working the parts' places out again from world poses
    // would give slightly different values as the body travels and turns.
    const Vec3 inertia = rb->inertiaTensor();
    const Vec3 centre = rb->centerOfMass;
    rb->SetVelocity(Vec3(40, 3, 35));
    rb->SetAngularVelocity(Vec3(0.3f, 2, 0.1f));
    // 120 steps are 2.4 s at about 53 m/s, some 128 m, with the body turning all the while.
    for (int i = 0; i < 120; ++i) {
        f.Steps(1);
        ASSERT_EQ(rb->inertiaTensor(), inertia) << "step " << i;
        ASSERT_EQ(rb->centerOfMass, centre) << "step " << i;
    }
    EXPECT_GT(glm::length(body->position() - Vec3(3000, 50, -2500)), 100.0f);

    // Moved within the body: through a node between it and the body, or by its own centre.
    rb->SetVelocity(Vec3(0));
    rb->SetAngularVelocity(Vec3(0));
    // Takes a point in the body's own space, starts 5 m above it and looks down the body's own
    // axis, because the body has turned by now. It is true only if the nose is the first thing
    // hit. The cab ends at z = 0.6 and stays out of the way.
    auto noseHitAt = [&](Vec3 local) {
        const Vec3 top = body->TransformPoint(local + Vec3(0, 5, 0));
        RaycastHit hit;
        return f.world.Raycast(top, -body->up(), 10, hit) && hit.node() == nose;
    };
    EXPECT_TRUE(noseHitAt(Vec3(0, 0, 1.7f)));
    // The mount has no collider of its own; it only carries the nose from z = 1.7 to 2.7. The nose
    // reaches about 0.53 m either way along that line, so the old spot must now be empty.
    mount->SetLocalPosition(Vec3(0, 0, 1));
    f.Steps(1);
    EXPECT_NE(rb->centerOfMass, centre);
    EXPECT_FALSE(noseHitAt(Vec3(0, 0, 1.7f)));
    EXPECT_TRUE(noseHitAt(Vec3(0, 0, 2.7f)));
    const Vec3 shifted = rb->centerOfMass;
    // No node moves this time, only the box within its node. It now spans 1 to 2 m along the
    // nose's own Z, which is turned by 20 degrees, so the new spot is found through the nose's
    // transform.
    noseBox->center = Vec3(0, 0, 1.5f);
    f.Steps(1);
    EXPECT_NE(rb->centerOfMass, shifted);
    EXPECT_FALSE(noseHitAt(Vec3(0, 0, 2.7f)));
    EXPECT_TRUE(noseHitAt(body->InverseTransformPoint(nose->TransformPoint(Vec3(0, 0, 1.5f)))));
    // A static collider's centre moves it too.
    Node* post = f.Box("Post", Vec3(0, 0, 10));
    f.Steps(1);
    // The box's middle goes from z = 10 to 15 and its near face to 14.5, which is the distance the
    // ray measures from the origin.
    post->GetComponent<Collider>()->center = Vec3(0, 0, 5);
    f.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(f.world.Raycast(Vec3(0), Vec3(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
}

TEST(Bodies, KinematicSwitchAtRunTime) {
    Fixture f;
    Node* box = f.BodyBox("Box", Vec3(0, 5, 0), Vec3(1), true);
    auto* rb = box->GetComponent<RigidBody>();
    f.Steps(10);
    EXPECT_FLOAT_EQ(box->position().y, 5.0f);
    rb->isKinematic = false;
    // A body released from rest falls 0.216 m in ten steps, to about 4.784, so the limit of 4.8
    // leaves little room for fewer steps.
    f.Steps(10);
    EXPECT_LT(box->position().y, 4.8f);
    // The box is falling at about 2 m/s at this moment. That speed must not carry on once the body
    // is kinematic, so the height read next has to stay the same.
    rb->isKinematic = true;
    const float y = box->position().y;
    f.Steps(10);
    EXPECT_FLOAT_EQ(box->position().y, y);
}

TEST(Bodies, BodyAddedLaterTakesOverStaticColliders) {
    Fixture f;
    Node* box = f.Box("Box", Vec3(0, 5, 0));
    f.Steps(5);
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    auto* rb = box->AddComponent<RigidBody>();
    // The collider reports its new body at once, with no step in between.
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), rb);
    f.Steps(10);
    EXPECT_LT(box->position().y, 4.8f);
    // Without its body the collider stays where it is, as a static one.
    Engine::Destroy(rb);
    // The height is read only after this step, so the comparison starts when the body is already
    // gone.
    f.Steps(1);
    const float y = box->position().y;
    f.Steps(10);
    EXPECT_FLOAT_EQ(box->position().y, y);
    EXPECT_EQ(box->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    RaycastHit hit;
    EXPECT_TRUE(f.world.Raycast(Vec3(0, 20, 0), Vec3(0, -1, 0), 100, hit));
    EXPECT_EQ(hit.node(), box);
}

// The node is built outside any scene, so the velocity is given before the body can be simulated.
// AddRoot takes over the node, and the pointer it returns is used from then on. Ten steps at 30
// m/s make 6 m.
TEST(Bodies, VelocitySetBeforeEnableIsApplied) {
    Fixture f;
    auto node = Node::Create("Shot");
    auto* rb = node->AddComponent<RigidBody>();
    rb->useGravity = false;
    rb->SetVelocity(Vec3(0, 0, 30));
    node->AddComponent<SphereCollider>(0.1f);
    Node* shot = f.engine.activeScene()->AddRoot(std::move(node));
    f.Steps(10);
    EXPECT_NEAR(shot->position().z, 30 * 10 * kDt, 1e-3f);
}

TEST(Bodies, BadMassIsReportedAndReplaced) {
    Fixture f;
    // Must exist before the bad mass is set and stepped, or the message would not be captured. The
    // message has to name the node as well as the field.
    LogCapture capture;
    Node* box = f.BodyBox("Heavy", Vec3(0, 5, 0));
    box->GetComponent<RigidBody>()->mass = 0;
    f.Steps(5);
    EXPECT_TRUE(capture.Contains("Heavy"));
    EXPECT_TRUE(capture.Contains("mass"));
    EXPECT_LT(box->position().y, 5.0f);  // still simulated
}

}  // namespace

// A static collider's friction: a box sliding on a slippery floor keeps most of its speed, on a
// grippy one it stops.
TEST(Bodies, StaticColliderFrictionSetsHowThingsSlideOnIt) {
    struct Case {
        const char* label;
        float friction;
        bool keepsSliding;
    };
    for (const Case& c :
         {Case{"ice", 0.0f, true}, Case{"default", 0.5f, false}, Case{"rubber", 1.0f, false}}) {
        SCOPED_TRACE(c.label);
        Fixture f;
        Node* floor = f.Make("Floor", Vec3(0, -0.5f, 0));
        floor->AddComponent<BoxCollider>(Vec3(100, 1, 100))->friction = c.friction;
        // The floor's top is at y = 0 and the unit cube starts exactly on it, so there is no drop
        // to disturb the slide.
        Node* slider = f.BodyBox("Slider", Vec3(0, 0.5f, 0));
        f.Steps(2);
        slider->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 0, 5));
        // Two seconds at 5 m/s cover at most 10 m, and the floor reaches 50 m from its middle, so
        // the slider cannot run off the edge.
        f.Steps(100);
        const float speed = glm::length(slider->GetComponent<RigidBody>()->velocity());
        // One threshold serves both outcomes: ice must leave more than 4 of the 5 m/s, and the
        // other two must not. The speed is printed when the check fails.
        EXPECT_EQ(speed > 4.0f, c.keepsSliding) << speed;
    }
}
