// One agent's way over a NavMesh: the polygon corridor from where it stands to its destination,
// turned into the point to head for and the velocity it wants. It knows nothing of nodes: NavAgent
// feeds it positions; tests and tools can drive it directly.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/math/math.h"
#include "platform/nav/nav_mesh.h"

class dtPathCorridor;

namespace platform {

struct NavSteeringParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;          // m/s
    float acceleration = 8.0f;   // m/s^2, also how hard it may brake on arrival
    float stoppingDistance = 0;  // arrived when this close to the end
    bool autoBraking = true;     // slow down so as to stop at the end
};

class NavSteering {
public:
    // How far the mesh may be from an agent and still count as under it: twice the radius sideways
    // (the walkable area is shrunk by the build radius), the height plus a metre up or down.
    static Vec3 AgentExtents(const NavSteeringParams& params);

    NavSteering();
    ~NavSteering();
    NavSteering(NavSteering&&) noexcept;
    NavSteering& operator=(NavSteering&&) noexcept;

    // Plans from `position` to the reachable point nearest `destination`. False, keeping no path,
    // when either is too far from the mesh. Setting the same destination again keeps the path.
    bool SetDestination(const NavMesh& mesh, Vec3 position, Vec3 destination,
                        const NavSteeringParams& params);
    void ResetPath();

    // Follows the agent to `position` and recomputes the steering target and desired velocity.
    // `dt` paces the occasional path shortening. A mesh other than the one planned on replans.
    void Update(const NavMesh& mesh, Vec3 position, const NavSteeringParams& params, float dt);

    // Moves from `from` toward `to` across the mesh surface (walls and edges stop it) and returns
    // where it ends, at the surface height. Off the mesh it stays at `from`.
    Vec3 MoveAlongSurface(const NavMesh& mesh, Vec3 from, Vec3 to, const NavSteeringParams& params);

    // True when an agent at `position` is sure to count as on `mesh` (NavMesh::IsOnMesh with
    // AgentExtents) from its corridor alone: it stands over the corridor's first polygon within
    // climbing height of it. False tells nothing; ask the mesh.
    bool StandsOnCorridor(const NavMesh& mesh, Vec3 position, const NavSteeringParams& params) const;

    bool hasPath() const { return hasPath_; }
    NavPathStatus pathStatus() const { return hasPath_ ? status_ : NavPathStatus::Invalid; }
    Vec3 destination() const { return destination_; }  // as requested
    Vec3 pathEnd() const { return pathEnd_; }          // where the path really ends, on the mesh
    Vec3 steeringTarget() const { return steeringTarget_; }
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    float remainingDistance() const { return remainingDistance_; }
    bool arrived() const { return hasPath_ && arrived_; }

private:
    friend struct NavSteeringProbe;  // tests: forget what was kept, to compare with a fresh search
    static constexpr int kMaxCorners = 4;

    bool Plan(const NavMesh& mesh, Vec3 position, Vec3 destination, const NavSteeringParams& params);
    void ClearSteering();
    // Whether following the agent to `position` would leave the corridor exactly as it is.
    bool StaysPut(const NavMesh& mesh, Vec3 position) const;
    void Changed() { ++version_; }

    std::unique_ptr<dtPathCorridor> corridor_;
    uint64_t meshId_ = 0;
    bool hasPath_ = false;
    bool arrived_ = false;
    NavPathStatus status_ = NavPathStatus::Invalid;
    Vec3 destination_{0.0f};
    Vec3 pathEnd_{0.0f};
    Vec3 steeringTarget_{0.0f};
    Vec3 desiredVelocity_{0.0f};
    float remainingDistance_ = 0;
    float topologyTimer_ = 0;

    // What the last queries found, kept while the corridor is untouched: each change of the
    // corridor's position, end or polygons bumps version_, and a result stands only for the
    // version it was found on.
    uint64_t version_ = 1;
    uint64_t movedVersion_ = 0;  // the corridor as the last follow to movedTo_ left it
    uint64_t idleVersion_ = 0;   // ... when that follow left it as it was (0: it moved it)
    Vec3 movedTo_{0.0f};
    uint64_t cornersVersion_ = 0;  // the corners below were found on this version
    int cornerCount_ = 0;
    float corners_[kMaxCorners * 3] = {};
    unsigned char cornerFlags_[kMaxCorners] = {};
    uint64_t visibleVersion_ = 0;  // the shortcut search on this version found none to take
    float visibleRange_ = 0;
};

}  // namespace platform
