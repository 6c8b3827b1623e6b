// ChaseCamera: sits on the camera rig and follows a car from behind at `distance` and `height`,
// easing its height and its heading after the car's (yawAngle turns the view round the car).
// The field of view widens from minFieldOfView at rest to maxFieldOfView at
// fieldOfViewSpeed; it is kept in currentFieldOfView and handed to the Camera on the rig or
// below it. Runs after every behaviour's update, on game time. A package-wide view (the
// player's camera choice) scales distance and height: Near as set, Far further back and higher.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/physics/physics_defs.h"

namespace platform {

class Node;

enum class ChaseView { Near = 0, Far = 1 };

class ChaseCamera : public Behaviour {
public:
    static constexpr int kViewCount = 2;
    // How far the Far view sits back and up, as multiples of distance and height.
    static constexpr float kFarDistanceScale = 1.6f;
    static constexpr float kFarHeightScale = 1.5f;

    // The view every chase camera uses from its next update; an index outside the views logs a
    // warning and keeps the current one.
    static void SelectView(int view);
    static ChaseView view();
    // Back to Near (tests; the package's reset).
    static void ResetView();

    Ref<Node> target;                 // the car
    float distance = 6.5f;            // m behind the car
    float height = 2.2f;              // m above the car
    float lookAtHeight = 1.0f;        // m above the car's origin the view aims at
    float heightDamping = 2.0f;       // per second
    float rotationDamping = 3.0f;     // per second
    float yawAngle = 0.0f;            // degrees round the car, positive to the right
    float minFieldOfView = 60.0f;     // degrees, at rest
    float maxFieldOfView = 75.0f;     // degrees, at fieldOfViewSpeed and above
    float fieldOfViewSpeed = 160.0f;  // km/h
    float fieldOfViewDamping = 4.0f;  // per second

    float currentFieldOfView = 60.0f;  // read back
    // The camera keeps out of walls, cars and the ground: a sphere of this radius is cast from
    // the look point back to the follow place, against these layers (the target's own colliders
    // and triggers never count), and the camera stops short of the first hit.
    float collisionRadius = 0.4f;
    LayerMask collisionLayers = kDefaultRaycastLayers;
    float minDistance = 1.0f;  // m from the look point, however close the obstacle

    // Content's way to the package-wide view.
    void SetView(int view) { SelectView(view); }
    // Jumps to the follow place at once (after a respawn or a target change).
    void SnapToTarget();
    // The target's speed in km/h: its VehicleController's, else its rigid body's, else 0.
    float TargetSpeed() const;
    // distance and height as the selected view has them.
    float viewDistance() const;
    float viewHeight() const;

    void OnStart() override;
    void OnLateUpdate() override;

private:
    void Follow(float dt, bool snap);
    // The follow place pulled in toward `look` so that the camera is clear of obstacles.
    Vec3 Unblocked(Vec3 look, Vec3 wanted) const;
    void ApplyFieldOfView();
    float currentYaw_ = 0.0f;
    float currentHeight_ = 0.0f;
    bool placed_ = false;
};

}  // namespace platform
