/*
 * Keeps a camera node behind its target and widens the lens with speed. OnStart places it without
 * easing and OnLateUpdate eases it from there; both go through Follow, which works out heading and
 * height, lets Unblocked shorten the arm, then sets position, aim and field of view. The eased
 * heading and height live in members rather than being read back from the node, so an arm
 * shortened by a wall doesn't disturb the next step. The selected view is a single file-level
 * value shared between instances.
 */
#include "platform/vehicle/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform {

namespace {

ChaseView gView = ChaseView::Near;

// Share of the remaining gap closed in `dt` at `rate` per second, the same at any frame rate.
float Ease(float rate, float dt) {
    // Two steps of dt/2 leave the same remainder as one of dt, because the exponentials multiply.
    // At rate 3 and dt 0.02 the share is 1 - e^-0.06, about 0.058. Negative inputs count as 0, so
    // the gap can't grow.
    return 1.0f - std::exp(-std::max(rate, 0.0f) * std::max(dt, 0.0f));
}

float HeadingOf(const Node* n) {
    const Vec3 f = n->forward();
    if (std::abs(f.x) < 1e-6f && std::abs(f.z) < 1e-6f) return 0.0f;  // looking straight up or down
    // Measured from +z toward +x: a forward of (1, 0, 0) gives 90 degrees.
    return std::atan2(f.x, f.z) * math::kRad2Deg;
}

}  // namespace

void ChaseCamera::SelectView(int view) {
    if (view < 0 || view >= kViewCount) {
        LogWarning("ChaseCamera: no view " + std::to_string(view) + " (there are " +
                   std::to_string(kViewCount) + "); the view stays as it was");
        return;
    }
    gView = static_cast<ChaseView>(view);
}

ChaseView ChaseCamera::view() {
    return gView;
}

void ChaseCamera::ResetView() {
    gView = ChaseView::Near;
}

float ChaseCamera::viewDistance() const {
    return gView == ChaseView::Far ? distance * kFarDistanceScale : distance;
}

float ChaseCamera::viewHeight() const {
    return gView == ChaseView::Far ? height * kFarHeightScale : height;
}

float ChaseCamera::TargetSpeed() const {
    Node* t = target.get();
    if (!t) return 0.0f;
    if (auto* vc = t->GetComponentInParent<VehicleController>()) return vc->speed;
    // The factor 3.6 turns m/s into km/h, the unit of fieldOfViewSpeed.
    if (auto* rb = t->GetComponentInParent<RigidBody>()) return glm::length(rb->velocity()) * 3.6f;
    return 0.0f;
}

void ChaseCamera::SnapToTarget() {
    Follow(0.0f, true);
}

void ChaseCamera::OnStart() {
    // Set before snapping, since without a target Follow only hands this value to the camera.
    currentFieldOfView = minFieldOfView;
    SnapToTarget();
}

void ChaseCamera::OnLateUpdate() {
    Engine* e = Engine::current();
    // Still unplaced if OnStart had no target, so the first update with one jumps there instead of
    // gliding in.
    Follow(e ? e->deltaTime() : 0.0f, !placed_);
}

void ChaseCamera::Follow(float dt, bool snap) {
    Node* t = target.get();
    if (!t || t == node()) {
        ApplyFieldOfView();
        return;
    }
    const Vec3 tp = t->position();
    const float wantedYaw = HeadingOf(t) + yawAngle;
    const float wantedHeight = tp.y + viewHeight();
    if (snap) {
        currentYaw_ = wantedYaw;
        currentHeight_ = wantedHeight;
    } else {
        // Wrapping the difference takes the short way round: from 170 to -170 degrees is a turn of
        // +20, not -340.
        currentYaw_ += math::WrapAngle180(wantedYaw - currentYaw_) * Ease(rotationDamping, dt);
        currentHeight_ += (wantedHeight - currentHeight_) * Ease(heightDamping, dt);
    }
    currentYaw_ = math::WrapAngle180(currentYaw_);
    const Vec3 behind = math::AngleAxis(currentYaw_, math::kUp) * math::kForward;
    Vec3 p = tp - behind * viewDistance();
    // Height comes from its own eased value, so bumps are smoothed while the horizontal place uses
    // the target's current position.
    p.y = currentHeight_;
    const Vec3 look = tp + math::kUp * lookAtHeight;
    p = Unblocked(look, p);
    node()->SetPosition(p);
    node()->LookAt(look);
    placed_ = true;

    const float lo = minFieldOfView, hi = maxFieldOfView;
    // At 80 km/h with fieldOfViewSpeed 160, k is 0.5 and a 60 to 75 range asks for 67.5 degrees. A
    // speed of zero or less means the widest view and avoids the division.
    const float k = fieldOfViewSpeed > 0.0f ? std::clamp(TargetSpeed() / fieldOfViewSpeed, 0.0f, 1.0f) : 1.0f;
    const float wanted = lo + (hi - lo) * k;
    currentFieldOfView =
        snap ? wanted : currentFieldOfView + (wanted - currentFieldOfView) * Ease(fieldOfViewDamping, dt);
    ApplyFieldOfView();
}

Vec3 ChaseCamera::Unblocked(Vec3 look, Vec3 wanted) const {
    PhysicsWorld* world = PhysicsWorld::Current();
    const Vec3 d = wanted - look;
    const float full = glm::length(d);
    if (!world || collisionRadius <= 0.0f || full < 1e-4f) return wanted;
    const Vec3 dir = d / full;
    const Node* t = target.get();
    const RigidBody* own = t ? t->GetComponentInParent<RigidBody>() : nullptr;
    // The cast starts at the car, whose own colliders would otherwise stop it at once. The node
    // test also covers colliders below the target that aren't attached to its body.
    const ColliderFilter notTarget = [own, t](const Collider& c) {
        if (own && c.attachedRigidbody() == own) return false;
        const Node* n = c.node();
        return !(t && n && (n == t || n->IsChildOf(t)));
    };
    RaycastHit hit;
    if (!world->SphereCast(look, collisionRadius, dir, full, hit, collisionLayers, QueryTriggers::Ignore,
                           notTarget))
        return wanted;
    // A hit at 0.3 m with minDistance 1 gives 1 m. The inner min stops that floor from pushing the
    // camera beyond the wanted place when the whole arm is shorter than minDistance.
    const float reach = std::max(hit.distance, std::min(minDistance, full));
    return look + dir * reach;
}

void ChaseCamera::ApplyFieldOfView() {
    if (Camera* cam = node()->GetComponentInChildren<Camera>()) cam->fieldOfView = currentFieldOfView;
}

}  // namespace platform
