// AICarController: drives a car's VehicleController without a player. It either laps the waypoints
// of an AIWaypointsContainer or chases the nearest car tagged targetTag inside its detector sphere.
// A navigation agent on the "Navigator" child gives the way over the navigation mesh, six obstacle
// rays bend the steering away from walls and cars, brake zones cap the speed and a stuck detector
// backs the car up. It can drive the player's own car too (the autoplay does).
//
// Disabling it gives the car back to whoever fed it before (externalInput as it was).
#pragma once

#include <string>
#include <vector>

#include "opponents/AIWaypointsContainer.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/physics/physics_defs.h"

namespace platform {
class Collider;
class NavAgent;
class VehicleController;
}  // namespace platform

namespace VelmorGameSet {

enum class AIType { FollowWaypoints = 0, ChaseTarget = 1 };

class AICarController : public platform::Behaviour {
public:
    using AIEvent = platform::Event<AICarController*>;
    static AIEvent OnAISpawned;    // raised when a controller is enabled
    static AIEvent OnAIDestroyed;  // raised when a controller is destroyed

    // Connects the two events to the vehicle package's list of AI cars. Idempotent.
    static void ConnectVehiclePackage();
    static void DisconnectVehiclePackage();

    platform::Ref<platform::VehicleController> carController;
    platform::Ref<AIWaypointsContainer> waypointsContainer;
    int currentWaypoint = 0;
    platform::Ref<platform::Node> targetChase;
    std::string targetTag = "Player";
    AIType _AIType = AIType::FollowWaypoints;
    int wideRayLength = 20;
    int tightRayLength = 20;
    int sideRayLength = 3;
    platform::LayerMask obstacleLayers = platform::kAllLayers;
    float rayInput = 0.0f;
    bool raycasting = false;
    float resetTime = 0.0f;
    float steerInput = 0.0f;
    float gasInput = 0.0f;
    float brakeInput = 0.0f;
    bool limitSpeed = false;
    float maximumSpeed = 100.0f;
    bool smoothedSteer = true;
    float maximumSpeedInBrakeZone = 0.0f;
    bool inBrakeZone = false;
    int lap = 0;
    int totalWaypointPassed = 0;
    int nextWaypointPassRadius = 40;
    bool ignoreWaypointNow = false;
    platform::Ref<platform::NavAgent> navigator;
    platform::Ref<platform::Node> detector;
    float detectorRadius = 100.0f;
    std::vector<platform::Ref<platform::VehicleController>> targetsInZone;

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPhysicsStep() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;

private:
    void Navigation();
    void FixedRaycasts();
    void FeedController();
    void Resetting();
    void Stop();
    void Hold(const std::string& reason);
    bool CanControl() const;
    // The car-space forward offset of the front axle (the front-left wheel).
    float FrontAxleOffset() const;
    bool IsOwnCollider(const platform::Collider& c) const;

    bool hadExternalInput_ = false;
    bool holdingCar_ = false;  // externalInput is ours to give back
    std::string holdReason_;   // why the car is held, as last logged
};

}  // namespace VelmorGameSet
