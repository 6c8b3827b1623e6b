/*
 * Drives a car by writing throttle, steering and brake into its VehicleController. Each physics
 * step turns a waypoint or chase target into wishes, probes for obstacles with a fan of rays,
 * feeds the wishes to the car and then checks whether it is stuck. The frame update keeps the list
 * of chase candidates, which trigger events fill, and picks the nearest as target. A navigation
 * agent on a child node supplies only the wanted direction. The car's externalInput flag is
 * borrowed while this component is enabled and given back afterwards.
 */
#include "opponents/AICarController.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "opponents/AIBrakeZone.h"
#include "opponents/AIDriving.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/vehicle/steering.h"
#include "platform/vehicle/vehicle_controller.h"

namespace VelmorGameSet {

using platform::Node;
using platform::Vec3;
using platform::VehicleController;
namespace drive = AIDriving;

// Shared by all AI cars, with the car itself as argument. The first is raised on every enable,
// including after a pause, the second only on destruction.
AICarController::AIEvent AICarController::OnAISpawned;
AICarController::AIEvent AICarController::OnAIDestroyed;

namespace {
constexpr float kChaseDropFactor = 1.25f;  // candidates are dropped beyond this × detectorRadius

// Owner of the vehicle package's listeners.
const int kVehiclePackageOwner = 0;

// The first OnAISpawned comes from OnEnable, before OnStart has filled carController, so the
// component is then looked up on the node.
VehicleController* CarOf(AICarController* ai) {
    if (!ai) return nullptr;
    if (VehicleController* vc = ai->carController.get()) return vc;
    return ai->node() ? ai->node()->GetComponent<VehicleController>() : nullptr;
}
}  // namespace

void AICarController::ConnectVehiclePackage() {
    // Removing first makes a repeated connect harmless: there is still one listener per event. The
    // owner is identified by its address, not by its value.
    DisconnectVehiclePackage();
    OnAISpawned.Add(&kVehiclePackageOwner, [](AICarController* ai) {
        if (VehicleController* vc = CarOf(ai)) VehicleController::RegisterAICar(vc);
    });
    OnAIDestroyed.Add(&kVehiclePackageOwner, [](AICarController* ai) {
        // A car already gone is pruned from the list all the same.
        VehicleController::UnregisterAICar(CarOf(ai));
    });
}

void AICarController::DisconnectVehiclePackage() {
    OnAISpawned.Remove(&kVehiclePackageOwner);
    OnAIDestroyed.Remove(&kVehiclePackageOwner);
}

// ------------------------------------------------------------------ lifecycle

void AICarController::OnEnable() {
    // Enabled again after a pause: take the inputs back.
    if (started()) {
        if (VehicleController* vc = carController.get()) {
            // Saved only when the car is not already held; otherwise the true written here earlier
            // would be taken for the car's own setting and OnDisable would restore that.
            if (!holdingCar_) hadExternalInput_ = vc->externalInput;
            vc->externalInput = true;
            holdingCar_ = true;
        }
    }
    OnAISpawned.Raise(this);
}

void AICarController::OnDisable() {
    // Restored only if the flag was really taken, so a component disabled before it started leaves
    // the car's setting alone.
    if (VehicleController* vc = carController.get(); vc && holdingCar_) vc->externalInput = hadExternalInput_;
    holdingCar_ = false;
}

void AICarController::OnDestroy() {
    OnAIDestroyed.Raise(this);
}

void AICarController::OnStart() {
    carController = node()->GetComponent<VehicleController>();
    if (VehicleController* vc = carController.get()) {
        hadExternalInput_ = vc->externalInput;
        vc->externalInput = true;
        holdingCar_ = true;
    } else {
        // Setup goes on without a car, but CanControl then stays false and neither the frame
        // update nor the physics step does anything.
        platform::LogError("AICarController: '" + node()->name() + "' has no VehicleController to drive");
    }

    if (!waypointsContainer)
        if (platform::Engine* engine = platform::Engine::current())
            waypointsContainer = engine->FindComponent<AIWaypointsContainer>();

    // Both children are set up detached, so they enter the scene complete.
    auto nav = Node::Create("Navigator");
    auto* agent = nav->AddComponent<platform::NavAgent>();
    agent->radius = 1.0f;
    agent->speed = 1.0f;
    agent->angularSpeed = 100000.0f;
    agent->acceleration = 100000.0f;
    agent->height = 1.0f;
    agent->avoidancePriority = 99;
    // The car carries the agent; the agent only says where to go.
    agent->updatePosition = false;
    // With position and rotation updates off, the agent's node follows the car as its child and
    // OnUpdate sets its offset.
    agent->updateRotation = false;
    node()->AddChild(std::move(nav), /*keepWorldPose=*/false);
    navigator = agent;

    auto det = Node::Create("Detector");
    // A sensing volume only: it must never stop a ray (the car's own, or anyone's wheels).
    det->SetLayer(platform::kIgnoreRaycastLayer);
    auto* sphere = det->AddComponent<platform::SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = detectorRadius;
    // The sphere belongs to the car's body, so everything it touches reaches the car's own
    // behaviours as a trigger: a racer would "cross" a finish line 100 m away. Only the chase mode
    // reads what it senses, so in waypoint mode it stays off.
    sphere->SetEnabled(_AIType == AIType::ChaseTarget);
    detector = node()->AddChild(std::move(det), /*keepWorldPose=*/false);
}

// Also guards against a missing car: the steps called from OnPhysicsStep use carController without
// checking it again.
bool AICarController::CanControl() const {
    const VehicleController* vc = carController.get();
    return vc && vc->canControl;
}

// Local z of the front left wheel. Without that wheel the offset is 0, and the agent and the rays
// start from the car's own origin.
float AICarController::FrontAxleOffset() const {
    const VehicleController* vc = carController.get();
    const Node* wheel = vc ? vc->frontLeftWheel.get() : nullptr;
    return wheel ? node()->InverseTransformPoint(wheel->position()).z : 0.0f;
}

bool AICarController::IsOwnCollider(const platform::Collider& c) const {
    const Node* n = c.node();
    return n && (n == node() || n->IsChildOf(node()));
}

// ------------------------------------------------------------------ every frame

void AICarController::OnUpdate() {
    if (!CanControl()) return;

    if (platform::NavAgent* agent = navigator.get())
        agent->node()->SetLocalPosition(Vec3(0.0f, 0.0f, FrontAxleOffset()));

    const Vec3 here = node()->position();
    const float dropBeyond = kChaseDropFactor * detectorRadius;
    // Candidates that are gone, inactive or too far away are dropped; a radius of 100 keeps them
    // up to 125. The loop below relies on this, as it uses each reference without a null check.
    std::erase_if(targetsInZone, [&](const platform::Ref<VehicleController>& ref) {
        const VehicleController* vc = ref.get();
        if (!vc || !vc->node() || !vc->node()->activeInHierarchy()) return true;
        return platform::math::Distance(vc->node()->position(), here) > dropBeyond;
    });

    Node* nearest = nullptr;
    float best = 0.0f;
    for (const auto& ref : targetsInZone) {
        Node* n = ref->node();
        const float d = platform::math::Distance(n->position(), here);
        // The strict comparison keeps the earlier candidate when two are equally far away.
        if (!nearest || d < best) {
            nearest = n;
            best = d;
        }
    }
    // Becomes null when no candidate is left, and Navigation then brakes the car to a stop in
    // chase mode.
    targetChase = nearest;
}

// ------------------------------------------------------------------ every physics step

void AICarController::OnPhysicsStep() {
    if (!CanControl()) return;
    // The order matters. Navigation works with the ray results of the previous step,
    // FeedController passes on the wishes just made, and a direction changed by Resetting takes
    // effect from the next step.
    Navigation();
    FixedRaycasts();
    FeedController();
    Resetting();
}

// Sets only the wishes; the car feels them when FeedController runs later in the same step.
void AICarController::Stop() {
    steerInput = 0.0f;
    gasInput = 0.0f;
    brakeInput = 1.0f;
}

void AICarController::Hold(const std::string& reason) {
    // Logged when the reason changes rather than every step, so a broken level does not flood the log.
    if (reason != holdReason_) platform::LogError(reason);
    holdReason_ = reason;
    Stop();
}

void AICarController::Navigation() {
    VehicleController* vc = carController.get();
    platform::NavAgent* agent = navigator.get();
    const Vec3 wanted = agent ? agent->desiredVelocity() : Vec3(0.0f);
    // The sideways part of the agent's wanted velocity, in the car's own axes. Without an agent
    // the velocity is zero and only the rays can ask for steering.
    const float navSteer = drive::NavSteer(node()->InverseTransformDirection(wanted).x);
    const bool onMesh = agent && agent->isOnNavMesh();

    if (_AIType == AIType::FollowWaypoints) {
        const AIWaypointsContainer* container = waypointsContainer.get();
        if (!container) {
            Hold("Waypoints Container Couldn't Found!");
            return;
        }
        const int count = static_cast<int>(container->waypoints.size());
        if (count == 0) {
            Hold("Waypoints Container Doesn't Have Any Waypoints!");
            return;
        }
        // An index outside the list, for instance after the list became shorter, starts again at 0
        // without counting a lap.
        if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
        Node* w = container->waypoints[currentWaypoint].get();
        if (!w) {
            Hold("AICarController: waypoint " + std::to_string(currentWaypoint) + " of '" +
                 container->node()->name() + "' is missing");
            return;
        }
        // Forgetting the reason here lets the same fault be logged again if it comes back after a
        // good step.
        holdReason_.clear();
        if (onMesh) agent->SetDestination(w->position());
        // Only the horizontal distance counts: the waypoint is taken at the car's own height.
        const Vec3 flat(w->position().x, node()->position().y, w->position().z);
        if (glm::length(node()->InverseTransformPoint(flat)) < static_cast<float>(nextWaypointPassRadius)) {
            // With 4 waypoints, passing index 3 makes the index 4, which wraps to 0 and adds a
            // lap. The new waypoint becomes the agent's destination in the next step.
            ++currentWaypoint;
            ++totalWaypointPassed;
            if (currentWaypoint >= count) {
                currentWaypoint = 0;
                ++lap;
            }
        }
    } else {
        Node* target = targetChase.get();
        if (!target) {
            Stop();
            return;
        }
        if (onMesh) agent->SetDestination(target->position());
    }

    const float speed = vc->speed;
    // The throttle wish depends on the rays and the navigation steer, not on steerInput, which
    // still holds the previous step's value here.
    gasInput =
        drive::GasWish(inBrakeZone, vc->changingGear, speed, maximumSpeedInBrakeZone, rayInput, navSteer);
    steerInput = drive::SteerWish(ignoreWaypointNow, rayInput, navSteer, vc->direction);
    // Must come after the steering wish, because the brake wish takes the new steerInput.
    brakeInput = drive::BrakeWish(inBrakeZone, speed, maximumSpeedInBrakeZone, steerInput);
}

void AICarController::FixedRaycasts() {
    platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
    // Without a physics world the ray results of the last step stay in force.
    if (!world) return;
    const Vec3 up = node()->up();
    const Vec3 forward = node()->forward();
    const Vec3 origin = node()->position() + forward * FrontAxleOffset();
    // The order must match drive::Ray, since the same index picks the angle, the length and the
    // hit slot of a ray.
    const std::array<float, drive::kRayCount> lengths = {
        static_cast<float>(wideRayLength),  static_cast<float>(wideRayLength),
        static_cast<float>(tightRayLength), static_cast<float>(tightRayLength),
        static_cast<float>(sideRayLength),  static_cast<float>(sideRayLength)};
    // Triggers and this car's own colliders never count (nor hide what lies behind them).
    auto counts = [this](const platform::Collider& c) { return !IsOwnCollider(c); };

    // The fan's turns about the car's up are fixed angles: their sines and cosines are worked out
    // once, and the car's up is normalised once for all of them.
    static const std::array<platform::Quat, drive::kRayCount> turnsAboutUp = [] {
        std::array<platform::Quat, drive::kRayCount> t{};
        for (int i = 0; i < drive::kRayCount; ++i)
            t[static_cast<size_t>(i)] =
                platform::math::AngleAxis(drive::RayAngle(static_cast<drive::Ray>(i)), platform::math::kUp);
        return t;
    }();
    const Vec3 unitUp = glm::normalize(up);

    std::array<platform::RayCast, drive::kRayCount> rays;
    std::array<int, drive::kRayCount> which{};
    size_t count = 0;
    for (int i = 0; i < drive::kRayCount; ++i) {
        // A length of 0 or less switches a ray off. The remaining rays are packed together and
        // `which` remembers their fan index: with both wide rays off, slot 0 holds ray 2.
        if (lengths[i] <= 0.0f) continue;
        const Vec3 dir = platform::SameTurnAbout(turnsAboutUp[static_cast<size_t>(i)], unitUp) * forward;
        rays[count] = {origin, dir, lengths[i]};
        which[count++] = i;
    }
    std::array<platform::RaycastHit, drive::kRayCount> found;
    world->Raycasts(std::span(rays.data(), count), std::span(found.data(), count), obstacleLayers,
                    platform::QueryTriggers::Ignore, counts);
    // Spread back out to fan order, where an empty entry means that the ray hit nothing or was
    // switched off.
    std::array<std::optional<float>, drive::kRayCount> hits{};
    for (size_t k = 0; k < count; ++k)
        if (found[k].collider) hits[which[k]] = found[k].distance;
    const drive::RayFanResult fan = drive::SumRays(hits, lengths);
    raycasting = fan.raycasting;
    rayInput = fan.rayInput;
    ignoreWaypointNow = fan.ignoreWaypointNow;
}

void AICarController::FeedController() {
    VehicleController* vc = carController.get();
    const float dt = platform::Time::fixedDeltaTime();
    vc->throttleInput = drive::FeedThrottle(vc->direction, gasInput, limitSpeed, vc->speed, maximumSpeed);
    // Starts from the steering already on the car, so a smoothed turn continues from there instead
    // of jumping to the new wish.
    vc->steerInput = drive::FeedSteer(vc->steerInput, steerInput, dt, smoothedSteer);
    vc->brakeInput = drive::FeedBrake(vc->direction, brakeInput, gasInput);
}

void AICarController::Resetting() {
    VehicleController* vc = carController.get();
    const platform::RigidBody* body = vc->rigidBody();
    // Speed along the car's own forward axis, negative when it rolls backwards; a car without a
    // body counts as standing still.
    const float forward = body ? node()->InverseTransformDirection(body->velocity()).z : 0.0f;
    // The timer and direction go in and both come back, so the stuck check carries its state from
    // step to step through resetTime and the car itself.
    const drive::StuckState s =
        drive::StuckStep({resetTime, vc->direction}, vc->speed, forward, platform::Time::fixedDeltaTime());
    resetTime = s.resetTime;
    vc->direction = s.direction;
}

// ------------------------------------------------------------------ triggers

void AICarController::OnTriggerEnter(platform::Collider& other) {
    Node* n = other.node();
    if (!n) return;
    // Looked at before the rigid body, because a zone's collider need not have one and would be
    // turned away below. The zone entered last sets the speed.
    if (auto* zone = n->GetComponent<AIBrakeZone>()) {
        inBrakeZone = true;
        maximumSpeedInBrakeZone = zone->targetSpeed;
    }
    const platform::RigidBody* body = other.attachedRigidbody();
    if (!body || !body->node()) return;
    VehicleController* vc = body->node()->GetComponentInParent<VehicleController>();
    // A car never chases itself (the autoplay drives the player's own car, tagged like its targets).
    if (!vc || vc == carController.get() || !vc->node()->CompareTag(targetTag)) return;
    // A car with several colliders can enter several times, but it is listed once.
    const bool listed =
        std::any_of(targetsInZone.begin(), targetsInZone.end(),
                    [vc](const platform::Ref<VehicleController>& r) { return r.get() == vc; });
    if (!listed) targetsInZone.push_back(vc);
}

void AICarController::OnTriggerExit(platform::Collider& other) {
    Node* n = other.node();
    // Only the brake zone ends here. A car leaving the sphere stays a candidate until OnUpdate
    // finds it beyond the larger drop distance, so a target at the edge does not flicker in and
    // out.
    if (n && n->GetComponent<AIBrakeZone>()) {
        inBrakeZone = false;
        maximumSpeedInBrakeZone = 0.0f;
    }
}

}  // namespace VelmorGameSet
