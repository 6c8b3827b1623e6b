// The chase camera behind a car driving on flat ground.
#include "platform/vehicle/chase_camera.h"

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "vehicle_fixture.h"

using namespace platform;

namespace {

struct Chase : vehicletest::CarOnFlatGround {
    ChaseCamera* chase = nullptr;
    Camera* cam = nullptr;
    void SetUp() override {
        CarOnFlatGround::SetUp();
        Node* rig = engine.CreateNode("CameraRig");
        chase = rig->AddComponent<ChaseCamera>();
        chase->target = car;
        cam = rig->CreateChild("Main Camera")->AddComponent<Camera>();
    }
    float HorizontalDistance() const {
        Vec3 d = chase->node()->position() - car->position();
        d.y = 0;
        return glm::length(d);
    }
};

}  // namespace

TEST_F(Chase, SitsBehindTheCarAtDistanceAndHeightLookingAtIt) {
    Seconds(2);
    EXPECT_NEAR(HorizontalDistance(), chase->distance, 0.05f);
    EXPECT_NEAR(chase->node()->position().y, car->position().y + chase->height, 0.05f);
    EXPECT_LT(chase->node()->position().z, car->position().z);
    const Vec3 toCar =
        glm::normalize(car->position() + Vec3(0, chase->lookAtHeight, 0) - chase->node()->position());
    EXPECT_GT(glm::dot(chase->node()->forward(), toCar), 0.999f);
    // Driving off, it trails a little and then follows at the same place.
    vc->throttleInput = 0.5f;
    Seconds(6);
    EXPECT_NEAR(HorizontalDistance(), chase->distance, 0.2f);
    EXPECT_LT(chase->node()->position().z, car->position().z);
}

TEST_F(Chase, TurnsWithTheCarAfterADelay) {
    Seconds(1);
    car->SetRotation(math::FromEuler(0, 90, 0));  // the car now faces +X
    body->SetRotation(car->rotation());
    engine.Frame();
    // The heading eases round rather than snapping.
    const Vec3 early = chase->node()->position() - car->position();
    EXPECT_LT(early.x, -0.1f);                    // it has begun to swing round ...
    EXPECT_LT(early.z, -0.9f * chase->distance);  // ... but is still mostly where it was
    Seconds(4);
    const Vec3 late = chase->node()->position() - car->position();
    EXPECT_NEAR(late.x, -chase->distance, 0.1f);  // behind a car facing +X is -X
    EXPECT_NEAR(late.z, 0.0f, 0.1f);
}

TEST_F(Chase, YawAngleSwingsTheViewRoundTheCar) {
    chase->yawAngle = 90.0f;  // view turned right: the camera moves to the car's left
    Seconds(5);
    const Vec3 d = chase->node()->position() - car->position();
    EXPECT_NEAR(d.x, -chase->distance, 0.1f);
    EXPECT_NEAR(d.z, 0.0f, 0.1f);
    EXPECT_GT(chase->node()->forward().x, 0.9f);
}

TEST_F(Chase, FieldOfViewWidensWithSpeed) {
    chase->minFieldOfView = 55;
    chase->maxFieldOfView = 80;
    chase->fieldOfViewSpeed = 100;
    Seconds(1);
    EXPECT_NEAR(chase->currentFieldOfView, 55.0f, 0.1f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, chase->currentFieldOfView);
    vc->maxSpeed = 50;
    vc->throttleInput = 1;
    Seconds(8);
    ASSERT_NEAR(vc->speed, 50.0f, 1.5f);
    EXPECT_NEAR(chase->currentFieldOfView, 55.0f + 25.0f * vc->speed / 100.0f, 0.5f);
    vc->maxSpeed = 200;
    Seconds(15);
    ASSERT_GT(vc->speed, 100.0f);
    EXPECT_NEAR(chase->currentFieldOfView, 80.0f, 0.1f);  // no wider than the maximum
    EXPECT_FLOAT_EQ(cam->fieldOfView, chase->currentFieldOfView);
}

TEST_F(Chase, EasesOnGameTimeAndStaysPutWithoutATarget) {
    Seconds(1);
    const Vec3 before = chase->node()->position();
    engine.SetTimeScale(0);  // paused: turning the car does not swing the camera round
    car->SetRotation(math::FromEuler(0, 90, 0));
    Seconds(1);
    EXPECT_LT(glm::length(chase->node()->position() - before), 1e-3f);
    engine.SetTimeScale(1);
    Seconds(0.5f);
    EXPECT_GT(glm::length(chase->node()->position() - before), 1.0f);
    chase->target = nullptr;
    const Vec3 parked = chase->node()->position();
    Seconds(1);
    EXPECT_EQ(chase->node()->position(), parked);
}

TEST_F(Chase, TheFarViewSitsFurtherBackAndHigher) {
    Seconds(2);
    const float nearDistance = HorizontalDistance();
    const float nearHeight = chase->node()->position().y - car->position().y;
    ChaseCamera::SelectView(1);
    EXPECT_EQ(ChaseCamera::view(), ChaseView::Far);
    Seconds(3);
    EXPECT_NEAR(HorizontalDistance(), nearDistance * ChaseCamera::kFarDistanceScale, 0.05f);
    EXPECT_NEAR(chase->node()->position().y - car->position().y, nearHeight * ChaseCamera::kFarHeightScale,
                0.1f);
    EXPECT_FLOAT_EQ(chase->distance, 6.5f) << "the rig's own setting is untouched";
    const Vec3 toCar =
        glm::normalize(car->position() + Vec3(0, chase->lookAtHeight, 0) - chase->node()->position());
    EXPECT_GT(glm::dot(chase->node()->forward(), toCar), 0.999f) << "still looking at the car";

    // An unknown view changes nothing; Near brings it back in.
    ChaseCamera::SelectView(7);
    EXPECT_EQ(ChaseCamera::view(), ChaseView::Far);
    ChaseCamera::SelectView(0);
    Seconds(3);
    EXPECT_NEAR(HorizontalDistance(), nearDistance, 0.05f);
}

// Something between the car and the follow place: a wall, another car, rising ground. The
// camera stops short of it on the car's side, and goes back out once it is gone; the car's own
// body never pulls it in.
TEST_F(Chase, KeepsOutOfWhatStandsBetweenItAndTheCar) {
    Seconds(1);
    const float free = HorizontalDistance();
    EXPECT_NEAR(free, chase->distance, 0.05f) << "the car's own collider does not block the view";

    struct Case {
        const char* label;
        Vec3 at, size;
    };
    for (const Case& c : {Case{"a wall behind", {0, 1.5f, -4.0f}, {10, 3, 0.5f}},
                          Case{"a car behind", {0, 0.8f, -5.0f}, {1.8f, 1.4f, 4.0f}},
                          Case{"a bank behind", {0, 0.0f, -5.0f}, {10, 6.0f, 2.0f}}}) {
        SCOPED_TRACE(c.label);
        Node* block = engine.CreateNode("Block");
        block->SetPosition(car->position() + c.at);
        block->AddComponent<BoxCollider>(c.size);
        Seconds(0.2f);
        const Vec3 cam = chase->node()->position();
        const float nearFace = car->position().z + c.at.z + c.size.z * 0.5f;
        EXPECT_GT(cam.z, nearFace) << "the camera is inside or beyond the obstacle";
        EXPECT_LT(cam.z, car->position().z);
        Engine::Destroy(block);
        Seconds(0.2f);
        EXPECT_NEAR(HorizontalDistance(), chase->distance, 0.05f) << "back out when it is gone";
    }
}

// Aimed at a node inside the car rather than the car itself: the speed and the body it leaves out
// of its sweep are still the car's.
TEST_F(Chase, AimedBelowTheCarItStillReadsTheCar) {
    Node* mount = car->CreateChild("Mount");
    chase->target = mount;
    chase->fieldOfViewSpeed = 100;
    vc->throttleInput = 1;
    vc->maxSpeed = 50;
    Seconds(8);
    ASSERT_NEAR(vc->speed, 50.0f, 1.5f);
    EXPECT_NEAR(chase->currentFieldOfView, 60.0f + 15.0f * vc->speed / 100.0f, 0.5f);
    EXPECT_NEAR(HorizontalDistance(), chase->distance, 0.2f)
        << "the car's own collider does not block the view";
}

// Whatever comes between the car and the camera pulls it in on the frame it gets there, never a
// frame late: a wall put down, a body moved in from far away, and a wall beside the car that the
// view swings into as the car turns. Each frame the camera's ball must be on the car's side of the face.
TEST_F(Chase, ComesInOnTheFrameSomethingGetsInTheWay) {
    Seconds(1);
    struct Case {
        const char* label;
        Vec3 at, size;  // the obstacle, from the car
        bool fromFar;   // a kinematic body waiting far off, moved in by code
        // The obstacle stands to the car's left; the car then turns right, and the view swings
        // round into it late in its easing, by a few centimetres a frame.
        bool turn;
    };
    for (const Case& c :
         {Case{"a wall put down", {0, 1.5f, -4.0f}, {10, 3, 0.5f}, false, false},
          Case{"a body moved in", {0, 1.2f, -4.5f}, {1.8f, 2.4f, 0.6f}, true, false},
          Case{"the view swings into a wall", {-6.95f, 1.5f, 0}, {0.5f, 3, 20}, false, true}}) {
        SCOPED_TRACE(c.label);
        NewCar();
        chase->target = car;
        chase->SnapToTarget();
        Seconds(0.5f);
        ASSERT_NEAR(HorizontalDistance(), chase->distance, 0.05f);
        Node* block = engine.CreateNode("Block");
        block->AddComponent<BoxCollider>(c.size);
        if (c.fromFar) {
            block->AddComponent<RigidBody>()->isKinematic = true;
            block->SetPosition(car->position() + Vec3(0, 0, -300));
            Seconds(0.2f);
            EXPECT_NEAR(HorizontalDistance(), chase->distance, 0.05f) << "nothing in the way yet";
        }
        if (c.turn) {
            // The wall stands beside the car for a while before the car turns.
            block->SetPosition(car->position() + c.at);
            Seconds(0.2f);
            EXPECT_NEAR(HorizontalDistance(), chase->distance, 0.05f) << "nothing in the way yet";
            car->SetRotation(math::FromEuler(0, 90, 0));  // facing +X: behind it is the wall's side
            body->SetRotation(car->rotation());
        } else {
            block->SetPosition(car->position() + c.at);
        }
        // The face of the obstacle toward the car, along the axis the camera crosses.
        const bool alongX = c.turn;
        const float face = alongX ? car->position().x + c.at.x + c.size.x * 0.5f
                                  : car->position().z + c.at.z + c.size.z * 0.5f;
        bool cameIn = false;
        for (int frame = 0; frame < 90; ++frame) {
            engine.Frame();
            const Vec3 cam = chase->node()->position();
            const float along = alongX ? cam.x : cam.z;
            // The camera's ball stays clear of the face (to the rounding of the sweep).
            if (!(along > face + chase->collisionRadius - 0.002f)) {
                ADD_FAILURE() << "frame " << frame << ": the camera is in or beyond the obstacle";
                break;
            }
            cameIn = cameIn || HorizontalDistance() < chase->distance - 0.1f;
        }
        EXPECT_TRUE(cameIn) << "the obstacle never stood in the way";
        Engine::Destroy(block);
        engine.Frame();
    }
}
