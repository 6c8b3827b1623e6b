#include "platform/path/path_follower.h"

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
        lastWaypoint_ = ((startWaypoint % n) + n) % n;
        distance_ = p->DistanceOfWaypoint(lastWaypoint_);
    }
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
    if (!p || !node()) return;
    if (!faceAlongPath) {
        node()->SetPosition(p->PointAt(distance_));
        return;
    }
    Vec3 at, along;
    p->PoseAt(distance_, at, along, &sample_);
    node()->SetPositionAndRotation(at, math::LookRotation(along));
}

void PathFollower::OnUpdate() {
    FollowerPath* p = path.get();
    if (!moving_ || paused_ || !p) return;
    const int before = lastWaypoint_;
    bool ended = false;
    if (!p->Advance(distance_, speed * Time::deltaTime(), loop, lastWaypoint_, ended)) return;
    if (ended) moving_ = false;
    Place();
    if (lastWaypoint_ != before && onWaypointReached) onWaypointReached(lastWaypoint_);
}

}  // namespace platform
