// Node::RotateAround: the position swings round the point about the world axis and the rotation
// turns with it, whatever the parent's pose.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/node.h"

using namespace platform;

namespace {

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

struct Case {
    Vec3 start, point, axis;
    float degrees;
    Vec3 position, forward;
};

TEST(RotateAround, SwingsPositionAndTurnsRotation) {
    // A positive angle about up turns forward toward right (clockwise seen from above).
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 90, {-5, 0, 0}, {1, 0, 0}},
        {{2, 1, -5}, {2, 0, 0}, {0, 1, 0}, 180, {2, 1, 5}, {0, 0, -1}},
        {{0, 0, -5}, {0, 0, 0}, {0, 2, 0}, -90, {5, 0, 0}, {-1, 0, 0}},  // axis need not be unit
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0, {0, 0, -5}, {0, 0, 1}},
        {{3, 0, 0}, {3, 0, 0}, {0, 1, 0}, 90, {3, 0, 0}, {1, 0, 0}},  // on the point: turns in place
    };
    for (const Case& c : cases) {
        Engine engine;
        Node* n = engine.CreateNode("cam");
        n->SetPosition(c.start);
        n->RotateAround(c.point, c.axis, c.degrees);
        ExpectNear(n->position(), c.position);
        ExpectNear(n->forward(), c.forward);
    }
}

TEST(RotateAround, WorksInWorldSpaceUnderAMovedParent) {
    Engine engine;
    Node* parent = engine.CreateNode("rig");
    parent->SetPosition({10, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    Node* cam = parent->CreateChild("cam");
    cam->SetPosition({10, 2, -4});
    cam->RotateAround({10, 0, 0}, {0, 1, 0}, 90);
    ExpectNear(cam->position(), {6, 2, 0});
    ExpectNear(cam->forward(), {0, 0, -1});  // parent's +X forward turned another 90 degrees
}

TEST(RotateAround, IgnoresAZeroAxisAndNonFiniteAngles) {
    Engine engine;
    Node* n = engine.CreateNode("cam");
    n->SetPosition({0, 0, -5});
    n->RotateAround({0, 0, 0}, {0, 0, 0}, 90);
    n->RotateAround({0, 0, 0}, {0, 1, 0}, std::numeric_limits<float>::quiet_NaN());
    ExpectNear(n->position(), {0, 0, -5});
    ExpectNear(n->forward(), {0, 0, 1});
}

}  // namespace
