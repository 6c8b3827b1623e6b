#include "platform/nav/nav_steering.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/nav/nav_detour.h"

namespace platform {

namespace {

constexpr int kMaxPathPolys = 1024;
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

bool SamePath(const std::vector<dtPolyRef>& polys, const dtPathCorridor& corridor) {
    return std::equal(polys.begin(), polys.end(), corridor.getPath(),
                      corridor.getPath() + corridor.getPathCount());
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
    Changed();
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
    mesh.impl_->FindNearestPoly(&position.x, &ext.x, &startRef, startPt);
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
    Changed();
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

    // A follow to the point the last one went to, from the corridor that one left as it found,
    // would start from the same corridor again and end the same way: nothing to do.
    const bool followedIdly = movedVersion_ == version_ && idleVersion_ == version_ &&
                              position.x == movedTo_.x && position.y == movedTo_.y &&
                              position.z == movedTo_.z;
    if (!followedIdly && (movedVersion_ != version_ || !StaysPut(mesh, position))) {
        // Where the follow cannot be shown to change nothing (the agent beside the corridor, held
        // back by an edge), the corridor is compared: most of the time it stays where it was.
        std::vector<dtPolyRef>& before = PathScratch();
        before.assign(corridor_->getPath(), corridor_->getPath() + corridor_->getPathCount());
        float beforePos[3];
        std::memcpy(beforePos, corridor_->getPos(), sizeof beforePos);
        corridor_->movePosition(&position.x, q, filter);
        const bool moved = std::memcmp(beforePos, corridor_->getPos(), sizeof beforePos) != 0 ||
                           !SamePath(before, *corridor_);
        if (moved) Changed();
        movedVersion_ = version_;
        idleVersion_ = moved ? 0 : version_;
        movedTo_ = position;
    }
    if (HorizontalDistance(ToVec3(corridor_->getPos()), position) > kFollowSlack) {
        // The agent left the corridor (pushed, teleported, or just beside the mesh edge). Re-anchor
        // only if the mesh near it is somewhere else than the corridor thinks.
        const Vec3 ext = AgentExtents(params);
        dtPolyRef ref = 0;
        float nearest[3];
        mesh.impl_->FindNearestPoly(&position.x, &ext.x, &ref, nearest);
        if (ref && HorizontalDistance(ToVec3(nearest), ToVec3(corridor_->getPos())) > kFollowSlack) {
            if (!Plan(mesh, position, destination_, params)) return;
        }
    }

    topologyTimer_ += std::max(dt, 0.0f);
    if (topologyTimer_ >= kTopologyPeriod) {
        topologyTimer_ = 0;
        corridor_->optimizePathTopology(q, filter);
        Changed();
    }

    // The corners depend only on the corridor's position, end and polygons.
    if (cornersVersion_ != version_) {
        dtPolyRef refs[kMaxCorners];
        cornerCount_ = corridor_->findCorners(corners_, cornerFlags_, refs, kMaxCorners, q, filter);
        cornersVersion_ = version_;
    }
    const float range = std::max(params.radius, 0.5f) * 30.0f;
    if (cornerCount_ > 0 && !(visibleVersion_ == version_ && visibleRange_ == range)) {
        // Skip ahead over corners already in plain sight. The search looks from the corridor's
        // position toward the next corner over the first polygon: on the same corridor it finds
        // the same, so one that took no shortcut need not be run again until the corridor changes.
        std::vector<dtPolyRef>& before = PathScratch();
        before.assign(corridor_->getPath(), corridor_->getPath() + corridor_->getPathCount());
        const float* next = &corners_[std::min(1, cornerCount_ - 1) * 3];
        corridor_->optimizePathVisibility(next, range, q, filter);
        if (SamePath(before, *corridor_)) {
            visibleVersion_ = version_;
            visibleRange_ = range;
        } else {
            Changed();
            dtPolyRef refs[kMaxCorners];
            cornerCount_ = corridor_->findCorners(corners_, cornerFlags_, refs, kMaxCorners, q, filter);
            cornersVersion_ = version_;
        }
    }
    const int n = cornerCount_;
    const float* corners = corners_;
    const unsigned char* flags = cornerFlags_;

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

bool NavSteering::StaysPut(const NavMesh& mesh, Vec3 position) const {
    // The last follow went to this very point and nothing moved the corridor since. Following
    // again changes nothing when the corridor stands on that point (flat) and the point lies inside
    // the first polygon, found nowhere else in the corridor: the walk then ends where it starts,
    // keeps the polygons, and takes the height from the same polygon at the same point.
    if (position.x != movedTo_.x || position.y != movedTo_.y || position.z != movedTo_.z) return false;
    const float* pos = corridor_->getPos();
    if (pos[0] != position.x || pos[2] != position.z) return false;
    const dtPolyRef* path = corridor_->getPath();
    const int count = corridor_->getPathCount();
    if (count <= 0) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.impl_->mesh->getTileAndPolyByRef(path[0], &tile, &poly))) return false;
    if (poly->getType() != DT_POLYTYPE_GROUND) return false;
    float verts[DT_VERTS_PER_POLYGON * 3];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i) {
        const float* v = &tile->verts[poly->verts[i] * 3];
        verts[i * 3] = v[0];
        verts[i * 3 + 1] = v[1];
        verts[i * 3 + 2] = v[2];
    }
    if (!dtPointInPolygon(&position.x, verts, nv)) return false;
    return std::find(path + 1, path + count, path[0]) == path + count;
}

bool NavSteering::StandsOnCorridor(const NavMesh& mesh, Vec3 position,
                                   const NavSteeringParams& params) const {
    if (!hasPath_ || meshId_ != mesh.id() || !Finite(position) || corridor_->getPathCount() <= 0)
        return false;
    // The mesh's search box for the agent, as IsOnMesh makes it; a search it remembers is quicker.
    const Vec3 ext = AgentExtents(params);
    const Vec3 box(std::abs(ext.x), std::abs(ext.y), std::abs(ext.x));
    if (mesh.impl_->Remembers(&position.x, &box.x)) return false;
    const dtPolyRef ref = corridor_->getPath()[0];
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.impl_->mesh->getTileAndPolyByRef(ref, &tile, &poly))) return false;
    // The walkable filter's test (Detour's default one).
    const dtQueryFilter& filter = mesh.impl_->filter;
    if (poly->getType() != DT_POLYTYPE_GROUND || (poly->flags & filter.getIncludeFlags()) == 0 ||
        (poly->flags & filter.getExcludeFlags()) != 0)
        return false;
    // The height there is found only when the point is over the polygon.
    float height = 0;
    if (dtStatusFailed(mesh.impl_->query->getPolyHeight(ref, &position.x, &height))) return false;
    // The nearest-polygon search scores a polygon a point is over by how far the point is above or
    // below it beyond climbing height, as Detour works it out: nothing here. So this polygon lies
    // in the search box (no climb reaches past the box's height) and the best found scores nothing
    // too: the point is over it within its climbing height, or on its edge. Either is on the mesh.
    const float beyond = std::abs(position.y - height) - tile->header->walkableClimb;
    if (beyond > 0) return false;
    return mesh.impl_->MaxClimb() <= box.y;
}

Vec3 NavSteering::MoveAlongSurface(const NavMesh& mesh, Vec3 from, Vec3 to, const NavSteeringParams& params) {
    if (!Finite(from) || !Finite(to)) return from;
    dtNavMeshQuery* q = mesh.impl_->query;
    const dtQueryFilter* filter = &mesh.impl_->filter;
    if (hasPath_ && meshId_ == mesh.id()) {
        // The corridor follows along, so the path stays valid as the agent moves.
        corridor_->movePosition(&from.x, q, filter);
        corridor_->movePosition(&to.x, q, filter);
        Changed();
        return ToVec3(corridor_->getPos());
    }
    const Vec3 ext = AgentExtents(params);
    dtPolyRef ref = 0;
    float start[3];
    mesh.impl_->FindNearestPoly(&from.x, &ext.x, &ref, start);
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
