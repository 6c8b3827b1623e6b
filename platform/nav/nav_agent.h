// NavAgent: steers its node over the level's navigation mesh toward a destination. Each frame it
// works out the velocity it wants (round walls, giving way to more important agents) and, with
// updatePosition on, moves and turns its node; otherwise it only computes, and whatever carries
// the node (a car) reads desiredVelocity and drives.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/math/math.h"
#include "platform/nav/nav_steering.h"

namespace platform {

class NavAgent : public Behaviour {
public:
    // Content fields.
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;             // m/s
    float angularSpeed = 120.0f;    // degrees per second the node turns toward its velocity
    float acceleration = 8.0f;      // m/s^2
    float stoppingDistance = 0.0f;  // arrived when this close to the destination
    bool autoBraking = true;        // slow down so as to stop at the destination
    // 0 is the most important, 99 the least: an agent steers round agents with the same or a lower
    // number and expects higher numbers to give way to it.
    int avoidancePriority = 50;
    bool obstacleAvoidance = true;
    bool updatePosition = true;  // move the node along its velocity, kept on the mesh
    bool updateRotation = true;  // turn the node toward its velocity at angularSpeed

    // Whether the level has a navigation mesh under this agent (see NavSteering::AgentExtents).
    bool isOnNavMesh() const;
    // Plans a path from where the node stands. False, logged once until a later success, when the
    // agent is disabled or off the mesh, or the destination is nowhere near it.
    bool SetDestination(Vec3 target);
    void ResetPath();
    // The destination last set successfully (the node's position before any).
    Vec3 destination() const;
    bool hasPath() const { return steering_.hasPath(); }
    NavPathStatus pathStatus() const { return steering_.pathStatus(); }
    float remainingDistance() const { return steering_.remainingDistance(); }
    Vec3 steeringTarget() const { return steering_.steeringTarget(); }
    // Flat (y = 0): where the agent wants to go and how fast, avoidance included.
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    // The agent's own velocity: the desired one reached at `acceleration`.
    Vec3 velocity() const { return velocity_; }
    void SetVelocity(Vec3 v) { velocity_ = v; }

    // One step of `dt` seconds; OnUpdate calls it with the frame's game time.
    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    NavSteeringParams Params() const;
    Vec3 Avoid(Vec3 position, Vec3 desired) const;

    NavSteering steering_;
    Vec3 velocity_{0.0f};
    Vec3 desiredVelocity_{0.0f};
    Vec3 destination_{0.0f};
    bool hasDestination_ = false;
    bool warned_ = false;
    // The last mesh test (callers ask every step, mostly from where the agent stood last time).
    mutable uint64_t onMeshId_ = 0;
    mutable Vec3 onMeshAt_{0.0f};
    mutable Vec3 onMeshExtents_{0.0f};
    mutable bool onMesh_ = false;
};

}  // namespace platform
