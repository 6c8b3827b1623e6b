/*
 * Keeps a distance along a path and turns it into a node pose. Starting or jumping sets the
 * distance and writes the pose at once. Each update then advances the distance by speed times
 * frame time, and writes the pose again only if something it depends on has changed since the last
 * write. Every write stores the versions and distance bits that the next update compares.
 */
#include "platform/path/path_follower.h"

#include <cstdint>

#include "platform/core/bit_cast.h"
#include "platform/core/node.h"
#include "platform/core/time.h"

namespace platform {

void PathFollower::OnStart() {
    if (playOnStart) StartFollowing();
}

void PathFollower::StartFollowing() {
    FollowerPath* p = path.get();
    if (!p || p->waypointCount() == 0) {
        moving_ = false;
        return;
    }
    if (joinFromCurrentPosition && node()) {
        distance_ = p->ClosestDistance(node()->position());
    } else {
        const int n = p->waypointCount();
        // The second modulo brings negative indices into range: with n = 4, -1 % 4 is -1, and (-1
        // + 4) % 4 is 3.
        lastWaypoint_ = ((startWaypoint % n) + n) % n;
        distance_ = p->DistanceOfWaypoint(lastWaypoint_);
    }
    // The join branch sets only the distance, so the waypoint behind it is looked up here, before
    // OnUpdate compares against it.
    lastWaypoint_ = p->WaypointBefore(distance_);
    moving_ = true;
    paused_ = false;
    Place();
}

void PathFollower::Stop() {
    moving_ = false;
    paused_ = false;
}

void PathFollower::Pause() {
    if (moving_) paused_ = true;
}

void PathFollower::Resume() {
    if (moving_) paused_ = false;
}

void PathFollower::JumpToWaypoint(int index) {
    FollowerPath* p = path.get();
    if (!p || p->waypointCount() == 0) return;
    const int n = p->waypointCount();
    lastWaypoint_ = ((index % n) + n) % n;
    distance_ = p->DistanceOfWaypoint(lastWaypoint_);
    Place();
}

void PathFollower::Place() {
    FollowerPath* p = path.get();
    Node* n = node();
    if (!p || !n) return;
    if (!faceAlongPath) {
        n->SetPosition(p->PointAt(distance_));
    } else {
        Vec3 at, along;
        p->PoseAt(distance_, at, along, &sample_);
        n->SetPositionAndRotation(at, math::LookRotation(along));
    }
    // Read after the pose is written, so this write is not mistaken for an outside move on the
    // next check.
    placedShape_ = p->shapeVersion();
    placedLocal_ = n->localTransformVersion();
    placedParent_ = n->parent() ? n->parent()->transformVersion() : 0;
    placedDistance_ = BitCast<uint32_t>(distance_);
    placedFacing_ = faceAlongPath;
    placedClosed_ = p->closed;
}

bool PathFollower::StandsPlaced(const FollowerPath& p) const {
    // A follower held still (before the start, at speed 0) would write the same bits again, and
    // tell the node's listeners and children of a move that never was.
    // (A shape number is never the same on two paths, so it tells the path too.)
    const Node* n = node();
    if (!n) return false;
    return BitCast<uint32_t>(distance_) == placedDistance_ && faceAlongPath == placedFacing_ &&
           p.closed == placedClosed_ && p.shapeVersion() == placedShape_ &&
           n->localTransformVersion() == placedLocal_ &&
           (n->parent() ? n->parent()->transformVersion() : 0) == placedParent_;
}

void PathFollower::OnUpdate() {
    FollowerPath* p = path.get();
    if (!moving_ || paused_ || !p) return;
    const int before = lastWaypoint_;
    bool ended = false;
    if (!p->Advance(distance_, speed * Time::deltaTime(), loop, lastWaypoint_, ended)) return;
    // Cleared before the callback runs, so a handler that calls StartFollowing keeps its new
    // start. The final pose is still placed below.
    if (ended) moving_ = false;
    if (!StandsPlaced(*p)) Place();
    // At most one call per update: a step that passes several waypoints reports the last one.
    if (lastWaypoint_ != before && onWaypointReached) onWaypointReached(lastWaypoint_);
}

}  // namespace platform
