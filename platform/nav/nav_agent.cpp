#include "platform/nav/nav_agent.h"

#if !defined(__EMSCRIPTEN__)
#include <DetourObstacleAvoidance.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/nav/nav_world.h"

namespace platform {

namespace {

[[maybe_unused]] constexpr int kMaxNeighbours = 6;

// Enabled agents, for avoidance. Handles, so a destroyed agent can never be reached through it.
std::vector<Ref<NavAgent>>& Agents() {
    static std::vector<Ref<NavAgent>> agents;
    return agents;
}

#if !defined(__EMSCRIPTEN__)
// Shared by every agent: agents step one after another on the main thread.
dtObstacleAvoidanceQuery* AvoidanceQuery() {
    static dtObstacleAvoidanceQuery* query = [] {
        dtObstacleAvoidanceQuery* q = dtAllocObstacleAvoidanceQuery();
        if (q && !q->init(kMaxNeighbours, 0)) {
            dtFreeObstacleAvoidanceQuery(q);
            q = nullptr;
        }
        if (!q) LogError("NavAgent: no memory for obstacle avoidance; agents will not avoid each other");
        return q;
    }();
    return query;
}

const dtObstacleAvoidanceParams& AvoidanceParams() {
    static const dtObstacleAvoidanceParams params = [] {
        dtObstacleAvoidanceParams p{};
        p.velBias = 0.4f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 7;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 5;
        return p;
    }();
    return params;
}
#endif

Vec3 Flat(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < 1e-6f) return target;
    return current + d / len * maxDelta;
}

}  // namespace

NavSteeringParams NavAgent::Params() const {
    NavSteeringParams p;
    p.radius = std::max(radius, 0.0f);
    p.height = std::max(height, 0.0f);
    p.speed = std::max(speed, 0.0f);
    p.acceleration = std::max(acceleration, 0.0f);
    p.stoppingDistance = std::max(stoppingDistance, 0.0f);
    p.autoBraking = autoBraking;
    return p;
}

bool NavAgent::isOnNavMesh() const {
    const NavMesh* mesh = CurrentNavMesh();
    if (!mesh || !node() || !isActiveAndEnabled()) return false;
    const Vec3 ext = NavSteering::AgentExtents(Params());
    const Vec3 at = node()->position();
    // Exact comparisons: the same mesh asked about the same point gives the same answer.
    const bool same = onMeshId_ == mesh->id() && at.x == onMeshAt_.x && at.y == onMeshAt_.y &&
                      at.z == onMeshAt_.z && ext.x == onMeshExtents_.x && ext.y == onMeshExtents_.y;
    if (!same) {
        // Standing on its corridor, the agent is known to be on the mesh without searching it.
        onMesh_ = steering_.StandsOnCorridor(*mesh, at, Params()) || mesh->IsOnMesh(at, ext.x, ext.y);
        onMeshId_ = mesh->id();
        onMeshAt_ = at;
        onMeshExtents_ = ext;
    }
    return onMesh_;
}

bool NavAgent::SetDestination(Vec3 target) {
    const NavMesh* mesh = CurrentNavMesh();
    std::string why;
    if (!node() || !isActiveAndEnabled())
        why = "the agent is not active";
    else if (!mesh)
        why = "the level has no navigation mesh";
    else if (!steering_.SetDestination(*mesh, node()->position(), target, Params()))
        why = "the agent or the destination is off the navigation mesh";
    if (!why.empty()) {
        // Callers retry every step; one line per spell of failures is enough.
        if (!warned_)
            LogWarning("NavAgent on '" + (node() ? node()->name() : std::string("?")) +
                       "': SetDestination failed: " + why);
        warned_ = true;
        return false;
    }
    warned_ = false;
    destination_ = target;
    hasDestination_ = true;
    // Steer at once; the next step adds avoidance.
    steering_.Update(*mesh, node()->position(), Params(), 0.0f);
    desiredVelocity_ = steering_.desiredVelocity();
    return true;
}

void NavAgent::ResetPath() {
    steering_.ResetPath();
    desiredVelocity_ = Vec3(0.0f);
}

Vec3 NavAgent::destination() const {
    if (hasDestination_) return destination_;
    return node() ? node()->position() : Vec3(0.0f);
}

Vec3 NavAgent::Avoid(Vec3 position, Vec3 desired) const {
#if defined(__EMSCRIPTEN__)
    // The browser's navigation module has no velocity sampler: agents there do not avoid each other.
    return desired;
#else
    struct Neighbour {
        const NavAgent* agent;
        Vec3 position;
        float distance;
    };
    std::vector<Neighbour> near;
    const float range = std::max(radius, 0.1f) * 12.0f;
    for (const Ref<NavAgent>& ref : Agents()) {
        const NavAgent* other = ref.get();
        if (!other || other == this || !other->node() || !other->isActiveAndEnabled()) continue;
        // Give way only to the same or more important agents.
        if (other->avoidancePriority > avoidancePriority) continue;
        const Vec3 p = other->node()->position();
        if (std::abs(p.y - position.y) > (std::max(height, 0.0f) + std::max(other->height, 0.0f)) * 0.5f)
            continue;
        const float d = glm::length(Flat(p - position));
        if (d > range + std::max(other->radius, 0.0f)) continue;
        near.push_back({other, p, d});
    }
    dtObstacleAvoidanceQuery* query = AvoidanceQuery();
    if (near.empty() || !query) return desired;
    std::sort(near.begin(), near.end(),
              [](const Neighbour& a, const Neighbour& b) { return a.distance < b.distance; });
    if (near.size() > static_cast<size_t>(kMaxNeighbours)) near.resize(kMaxNeighbours);

    dtObstacleAvoidanceQuery& q = *query;
    q.reset();
    for (const Neighbour& n : near) {
        const Vec3 vel = n.agent->velocity_;
        const Vec3 dvel = n.agent->desiredVelocity_;
        q.addCircle(&n.position.x, std::max(n.agent->radius, 0.0f), &vel.x, &dvel.x);
    }
    const Vec3 vel = velocity_;
    float out[3] = {desired.x, desired.y, desired.z};
    q.sampleVelocityAdaptive(&position.x, std::max(radius, 0.0f), std::max(speed, 0.0f), &vel.x, &desired.x,
                             out, &AvoidanceParams());
    return Flat(Vec3(out[0], out[1], out[2]));
#endif
}

void NavAgent::Step(float dt) {
    const NavMesh* mesh = CurrentNavMesh();
    if (!node() || !mesh) {
        // No mesh (a level without one, or between levels): nothing to plan on.
        steering_.ResetPath();
        desiredVelocity_ = Vec3(0.0f);
        velocity_ = Vec3(0.0f);
        return;
    }
    dt = std::max(dt, 0.0f);
    const NavSteeringParams params = Params();
    const Vec3 position = node()->position();
    steering_.Update(*mesh, position, params, dt);
    Vec3 desired = steering_.desiredVelocity();
    if (obstacleAvoidance && glm::length(desired) > 1e-4f) desired = Avoid(position, desired);
    desiredVelocity_ = desired;
    velocity_ = MoveTowards(velocity_, desired, params.acceleration * dt);

    if (updatePosition && dt > 0 && glm::length(velocity_) > 1e-6f) {
        const Vec3 next = steering_.MoveAlongSurface(*mesh, position, position + velocity_ * dt, params);
        // Walls and mesh edges take away the part of the velocity that runs into them; snapping
        // onto the surface adds none.
        const Vec3 moved = Flat(next - position) / dt;
        const float cap = glm::length(velocity_);
        velocity_ = glm::length(moved) > cap ? glm::normalize(moved) * cap : moved;
        node()->SetPosition(next);
    }
    if (updateRotation && dt > 0) {
        const Vec3 heading = Flat(velocity_);
        if (glm::length(heading) > 1e-3f) {
            const Quat target = math::LookRotation(heading);
            node()->SetRotation(
                math::RotateTowards(node()->rotation(), target, std::max(angularSpeed, 0.0f) * dt));
        }
    }
}

void NavAgent::OnEnable() {
    Agents().push_back(Ref<NavAgent>(this));
    velocity_ = Vec3(0.0f);
}

void NavAgent::OnDisable() {
    const Ref<NavAgent> self(this);
    std::erase_if(Agents(), [&](const Ref<NavAgent>& r) { return r == self || !r; });
    // A disabled agent drops its path, as if lifted off the mesh.
    steering_.ResetPath();
    desiredVelocity_ = Vec3(0.0f);
    velocity_ = Vec3(0.0f);
}

void NavAgent::OnUpdate() {
    Step(Time::deltaTime());
}

}  // namespace platform
