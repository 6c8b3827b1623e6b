#include "platform/nav/nav_steering.h"

#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/nav/nav_detour.h"

namespace platform {

namespace {

constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 4;
// A destination this far from the mesh still snaps onto it (waypoints floating above the road).
constexpr Vec3 kDestinationExtents{10.0f, 20.0f, 10.0f};
// Same destination again: keep the path instead of planning anew.
constexpr float kSameDestination = 1e-3f;
// The corridor may lag the agent by this much before it is re-anchored.
constexpr float kFollowSlack = 0.1f;
constexpr float kTopologyPeriod = 0.5f;

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float HorizontalDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

Vec3 ToVec3(const float* p) {
    return Vec3(p[0], p[1], p[2]);
}

// The corridor's polygons before a shortcut is tried; shared, as agents step one after another on
// the main thread.
std::vector<dtPolyRef>& PathScratch() {
    static std::vector<dtPolyRef> path;
    return path;
}

}  // namespace

NavSteering::NavSteering() : corridor_(std::make_unique<dtPathCorridor>()) {
    corridor_->init(kMaxPathPolys);
}
NavSteering::~NavSteering() = default;
NavSteering::NavSteering(NavSteering&&) noexcept = default;
NavSteering& NavSteering::operator=(NavSteering&&) noexcept = default;

void NavSteering::ClearSteering() {
    arrived_ = false;
    steeringTarget_ = Vec3(0.0f);
    desiredVelocity_ = Vec3(0.0f);
    remainingDistance_ = 0;
}

void NavSteering::ResetPath() {
    hasPath_ = false;
    status_ = NavPathStatus::Invalid;
    meshId_ = 0;
    ClearSteering();
}

bool NavSteering::SetDestination(const NavMesh& mesh, Vec3 position, Vec3 destination,
                                 const NavSteeringParams& params) {
    if (!Finite(position) || !Finite(destination)) {
        ResetPath();
        return false;
    }
    if (hasPath_ && meshId_ == mesh.id() && glm::length(destination - destination_) < kSameDestination) {
        return true;
    }
    return Plan(mesh, position, destination, params);
}

bool NavSteering::Plan(const NavMesh& mesh, Vec3 position, Vec3 destination,
                       const NavSteeringParams& params) {
    dtNavMeshQuery* q = mesh.impl_->query;
    const dtQueryFilter* filter = &mesh.impl_->filter;
    const Vec3 ext = AgentExtents(params);

    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    q->findNearestPoly(&position.x, &ext.x, filter, &startRef, startPt);
    q->findNearestPoly(&destination.x, &ext.x, filter, &endRef, endPt);
    if (!endRef) q->findNearestPoly(&destination.x, &kDestinationExtents.x, filter, &endRef, endPt);
    if (!startRef || !endRef) {
        ResetPath();
        return false;
    }

    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int count = 0;
    dtStatus status =
        q->findPath(startRef, endRef, startPt, endPt, filter, polys.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) {
        ResetPath();
        return false;
    }
    const bool partial = polys[count - 1] != endRef;
    if (partial) q->closestPointOnPoly(polys[count - 1], endPt, endPt, nullptr);

    corridor_->reset(startRef, startPt);
    corridor_->setCorridor(endPt, polys.data(), count);
    meshId_ = mesh.id();
    hasPath_ = true;
    status_ = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    destination_ = destination;
    pathEnd_ = ToVec3(endPt);
    topologyTimer_ = 0;
    ClearSteering();
    steeringTarget_ = pathEnd_;
    remainingDistance_ = glm::length(pathEnd_ - ToVec3(startPt));
    return true;
}

void NavSteering::Update(const NavMesh& mesh, Vec3 position, const NavSteeringParams& params, float dt) {
    if (!hasPath_ || !Finite(position)) {
        ClearSteering();
        return;
    }
    if (meshId_ != mesh.id()) {
        // The level's mesh was rebuilt: the old polygon handles mean nothing on this one.
        if (!Plan(mesh, position, destination_, params)) return;
    }
    dtNavMeshQuery* q = mesh.impl_->query;
    const dtQueryFilter* filter = &mesh.impl_->filter;

    corridor_->movePosition(&position.x, q, filter);
    if (HorizontalDistance(ToVec3(corridor_->getPos()), position) > kFollowSlack) {
        // The agent left the corridor (pushed, teleported, or just beside the mesh edge). Re-anchor
        // only if the mesh near it is somewhere else than the corridor thinks.
        const Vec3 ext = AgentExtents(params);
        dtPolyRef ref = 0;
        float nearest[3];
        q->findNearestPoly(&position.x, &ext.x, filter, &ref, nearest);
        if (ref && HorizontalDistance(ToVec3(nearest), ToVec3(corridor_->getPos())) > kFollowSlack) {
            if (!Plan(mesh, position, destination_, params)) return;
        }
    }

    topologyTimer_ += std::max(dt, 0.0f);
    if (topologyTimer_ >= kTopologyPeriod) {
        topologyTimer_ = 0;
        corridor_->optimizePathTopology(q, filter);
    }

    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int n = corridor_->findCorners(corners, flags, refs, kMaxCorners, q, filter);
    if (n > 0) {
        // Skip ahead over corners already in plain sight. The corners depend only on the position,
        // the end and the polygons: when no shortcut was taken, the ones found stand.
        std::vector<dtPolyRef>& before = PathScratch();
        before.assign(corridor_->getPath(), corridor_->getPath() + corridor_->getPathCount());
        const float* next = &corners[std::min(1, n - 1) * 3];
        corridor_->optimizePathVisibility(next, std::max(params.radius, 0.5f) * 30.0f, q, filter);
        if (!std::equal(before.begin(), before.end(), corridor_->getPath(),
                        corridor_->getPath() + corridor_->getPathCount()))
            n = corridor_->findCorners(corners, flags, refs, kMaxCorners, q, filter);
    }

    ClearSteering();
    if (n == 0) {
        arrived_ = true;
        steeringTarget_ = pathEnd_;
        return;
    }
    const bool endInSight = (flags[n - 1] & DT_STRAIGHTPATH_END) != 0;
    // The first leg is measured flat: the agent's node may sit above the surface (a car body).
    float remaining = HorizontalDistance(position, ToVec3(&corners[0]));
    Vec3 from = ToVec3(&corners[0]);
    for (int i = 1; i < n; ++i) {
        remaining += glm::length(ToVec3(&corners[i * 3]) - from);
        from = ToVec3(&corners[i * 3]);
    }
    if (!endInSight) remaining += glm::length(pathEnd_ - from);  // a lower bound past the last corner
    remainingDistance_ = remaining;

    int target = 0;
    Vec3 dir = ToVec3(&corners[0]) - position;
    dir.y = 0;
    while (glm::length(dir) < 1e-4f && target + 1 < n) {
        ++target;
        dir = ToVec3(&corners[target * 3]) - position;
        dir.y = 0;
    }
    steeringTarget_ = ToVec3(&corners[target * 3]);
    const float stop = std::max(params.stoppingDistance, 0.0f);
    const float dirLength = glm::length(dir);
    if ((endInSight && remaining <= stop + 1e-3f) || dirLength < 1e-4f) {
        arrived_ = endInSight;
        return;
    }
    float speed = std::max(params.speed, 0.0f);
    if (params.autoBraking && endInSight) {
        speed = std::min(speed, std::sqrt(2.0f * std::max(params.acceleration, 0.0f) * (remaining - stop)));
    }
    desiredVelocity_ = dir / dirLength * speed;
}

Vec3 NavSteering::MoveAlongSurface(const NavMesh& mesh, Vec3 from, Vec3 to, const NavSteeringParams& params) {
    if (!Finite(from) || !Finite(to)) return from;
    dtNavMeshQuery* q = mesh.impl_->query;
    const dtQueryFilter* filter = &mesh.impl_->filter;
    if (hasPath_ && meshId_ == mesh.id()) {
        // The corridor follows along, so the path stays valid as the agent moves.
        corridor_->movePosition(&from.x, q, filter);
        corridor_->movePosition(&to.x, q, filter);
        return ToVec3(corridor_->getPos());
    }
    const Vec3 ext = AgentExtents(params);
    dtPolyRef ref = 0;
    float start[3];
    q->findNearestPoly(&from.x, &ext.x, filter, &ref, start);
    if (!ref) return from;
    constexpr int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    float result[3];
    if (dtStatusFailed(
            q->moveAlongSurface(ref, start, &to.x, filter, result, visited, &visitedCount, kMaxVisited)))
        return from;
    if (visitedCount > 0) {
        float h = result[1];
        if (dtStatusSucceed(q->getPolyHeight(visited[visitedCount - 1], result, &h))) result[1] = h;
    }
    return ToVec3(result);
}

}  // namespace platform
