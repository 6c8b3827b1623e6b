// Physics costs on a race-sized world: a 3 km closed ring of static road and walls (triangle
// meshes), one dynamic car-sized body held up by four suspension rays each step, and seven
// kinematic cars moved around the ring by their nodes. Measures one physics step (the engine frame
// that runs it, rays included) and 1,000 ray casts against the track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace {

using namespace platform;

constexpr float kCircumference = 3000.0f;
constexpr float kRoadWidth = 12.0f;
constexpr float kWallHeight = 1.2f;
constexpr int kSegments = 1500;  // 2 m road segments, as a spline road is tessellated
constexpr int kChunks = 30;      // 100 m of road (and its walls) per collider
constexpr int kWallLayer = 9;

const float kRadius = kCircumference / (2.0f * math::kPi);

float Hill(float a) {
    return 6.0f * std::sin(a * 3.0f);
}
Vec3 OnRing(float a, float r, float y) {
    return Vec3(std::cos(a) * r, y + Hill(a), std::sin(a) * r);
}

// A strip between two rings (radius, height above the road) over segments [s0, s1).
void AddStrip(MeshData& m, int s0, int s1, float r0, float y0, float r1, float y1) {
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int i = s0; i <= s1; ++i) {
        const float a = 2.0f * math::kPi * float(i) / float(kSegments);
        m.positions.push_back(OnRing(a, r0, y0));
        m.positions.push_back(OnRing(a, r1, y1));
    }
    for (uint32_t i = 0; i < uint32_t(s1 - s0); ++i) {
        const uint32_t a = base + i * 2, b = a + 1, c = a + 2, d = a + 3;
        m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
}

// Holds a car-sized body up on four suspension rays and drives it round the ring.
class RayCar : public Behaviour {
public:
    RigidBody* body = nullptr;
    int raysCast = 0;

    void OnStart() override { body = node()->GetComponent<RigidBody>(); }
    void OnPhysicsStep() override {
        PhysicsWorld& world = *PhysicsWorld::Current();
        Node* n = node();
        const RigidBody* self = body;
        const ColliderFilter notMine = [self](const Collider& c) { return c.attachedRigidbody() != self; };
        const float rest = 0.7f, stiffness = 35000.0f, damping = 3500.0f;
        for (Vec3 local : {Vec3(-0.8f, -0.3f, 1.4f), Vec3(0.8f, -0.3f, 1.4f), Vec3(-0.8f, -0.3f, -1.4f),
                           Vec3(0.8f, -0.3f, -1.4f)}) {
            const Vec3 origin = n->TransformPoint(local);
            const Vec3 down = -n->up();
            RaycastHit hit;
            ++raysCast;
            if (!world.Raycast(origin, down, rest, hit, ~(1u << kWallLayer), QueryTriggers::Ignore, notMine))
                continue;
            const float compression = rest - hit.distance;
            const float speed = glm::dot(body->GetPointVelocity(origin), -down);
            const float push = std::max(0.0f, stiffness * compression - damping * speed);
            body->AddForceAtPosition(hit.normal * push, origin);
            // Tyre grip: cancel most of the sideways slide at each wheel.
            const Vec3 side = n->right();
            const float slide = glm::dot(body->GetPointVelocity(origin), side);
            body->AddForceAtPosition(-side * slide * 3000.0f, hit.point);
        }
        // Drive at 25 m/s along the ring, steering back toward its middle line.
        const Vec3 p = n->position();
        const Vec3 radial = glm::normalize(Vec3(p.x, 0, p.z));
        const Vec3 tangent = Vec3(-radial.z, 0, radial.x);
        const float offset = glm::length(Vec3(p.x, 0, p.z)) - kRadius;
        const Vec3 wanted = glm::normalize(tangent - radial * glm::clamp(offset * 0.05f, -0.3f, 0.3f));
        const float ahead = glm::dot(body->velocity(), n->forward());
        body->AddForce(n->forward() * (25.0f - ahead) * 800.0f);
        const float heading = math::SignedAngle(n->forward(), wanted, math::kUp);
        body->AddTorque(Vec3(0, heading * 600.0f - body->angularVelocity().y * 3000.0f, 0));
    }
};

// Moves a kinematic car round the ring by its node.
class RingMover : public Behaviour {
public:
    float angle = 0, speed = 22.0f;  // m/s along the ring
    void OnPhysicsStep() override {
        angle += speed * Time::fixedDeltaTime() / kRadius;
        const Vec3 p = OnRing(angle, kRadius - 3.0f, 0.8f);
        const Vec3 next = OnRing(angle + 0.01f, kRadius - 3.0f, 0.8f);
        node()->SetPositionAndRotation(p, math::LookRotation(next - p));
    }
};

struct RaceWorld {
    Engine engine;
    PhysicsWorld* world = nullptr;
    RayCar* car = nullptr;

    RaceWorld() {
        SetLogEcho(false);
        world = &engine.System<PhysicsWorld>();
        const float inner = kRadius - kRoadWidth / 2, outer = kRadius + kRoadWidth / 2;
        const int per = kSegments / kChunks;
        for (int c = 0; c < kChunks; ++c) {
            auto road = std::make_shared<MeshData>();
            AddStrip(*road, c * per, (c + 1) * per, inner, 0, outer, 0);
            engine.CreateNode("Road" + std::to_string(c))->AddComponent<MeshCollider>()->SetMesh(road);
            auto walls = std::make_shared<MeshData>();
            AddStrip(*walls, c * per, (c + 1) * per, inner, 0, inner, kWallHeight);
            AddStrip(*walls, c * per, (c + 1) * per, outer, kWallHeight, outer, 0);
            Node* w = engine.CreateNode("Walls" + std::to_string(c));
            w->SetLayer(kWallLayer);
            w->AddComponent<MeshCollider>()->SetMesh(walls);
        }
        {
            auto n = Node::Create("Player");
            n->SetPositionAndRotation(OnRing(0, kRadius, 1.2f), math::LookRotation(Vec3(0, 0, 1)));
            auto* rb = n->AddComponent<RigidBody>();
            rb->mass = 1200;
            rb->angularDrag = 0.5f;
            rb->centerOfMass = Vec3(0, -0.3f, 0);
            n->AddComponent<BoxCollider>(Vec3(1.8f, 1.2f, 4.2f));
            car = n->AddComponent<RayCar>();
            engine.activeScene()->AddRoot(std::move(n));
        }
        for (int i = 0; i < 7; ++i) {
            auto n = Node::Create("Opponent" + std::to_string(i));
            auto* rb = n->AddComponent<RigidBody>();
            rb->isKinematic = true;
            n->AddComponent<BoxCollider>(Vec3(1.8f, 1.2f, 4.2f));
            auto* mover = n->AddComponent<RingMover>();
            mover->angle = 0.05f + 0.04f * float(i);
            engine.activeScene()->AddRoot(std::move(n));
        }
        engine.Run(100, Time::kPhysicsStep);  // settle on the suspension and get going
    }
};

// Height of the car above the road; far off when it has left the track.
float CarAboveRoad(const RaceWorld& w) {
    const Vec3 p = w.car->node()->position();
    return p.y - Hill(std::atan2(p.z, p.x));
}

// One engine frame of exactly one physics step: the behaviours' step work (four suspension rays,
// seven kinematic moves) and the world's step with contact delivery.
void BM_PhysicsStep(benchmark::State& state) {
    RaceWorld w;
    for (auto _ : state) w.engine.Frame(Time::kPhysicsStep);
    const float above = CarAboveRoad(w);
    // A car that left the road would make the figure meaningless.
    if (std::abs(above - 0.9f) > 0.5f) state.SkipWithError("the car left the road");
    state.counters["bodies"] = static_cast<double>(w.world->bodyCount());
    state.counters["colliders"] = static_cast<double>(w.world->colliderCount());
    state.counters["carAboveRoad"] = above;
    state.counters["laps"] = w.car->raysCast / 4.0 * Time::kPhysicsStep * 25.0 / kCircumference;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// 1,000 rays against the track: wheel rays (2 m down) and look-ahead rays (40 m along the road).
void BM_Raycasts1000(benchmark::State& state) {
    RaceWorld w;
    struct Ray {
        Vec3 origin, dir;
        float length;
    };
    std::vector<Ray> rays;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(0, 2 * math::kPi), across(-5, 5);
    for (int i = 0; i < 1000; ++i) {
        const float a = angle(rng);
        const Vec3 p = OnRing(a, kRadius + across(rng), 1.0f);
        if (i % 2 == 0)
            rays.push_back({p, Vec3(0, -1, 0), 2.0f});
        else
            rays.push_back({p, glm::normalize(OnRing(a + 0.02f, kRadius, 1.0f) - p), 40.0f});
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        RaycastHit hit;
        for (const Ray& r : rays)
            hits += w.world->Raycast(r.origin, r.dir, r.length, hit, kAllLayers) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_Raycasts1000)->Unit(benchmark::kMicrosecond);

// A car's rays of one step, 100 cars on the track: a six-ray fan ahead from one origin (20 m) and
// four wheel rays straight down (1 m), cast one by one (range 0) or together (range 1).
void BM_CarRays100(benchmark::State& state) {
    RaceWorld w;
    const bool together = state.range(0) != 0;
    std::vector<std::vector<RayCast>> cars;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> angle(0, 2 * math::kPi), across(-4, 4);
    for (int i = 0; i < 100; ++i) {
        const float a = angle(rng), r = kRadius + across(rng);
        const Vec3 p = OnRing(a, r, 0.8f);
        const Vec3 ahead = glm::normalize(OnRing(a + 0.01f, r, 0.8f) - p);
        const Vec3 side = glm::cross(ahead, Vec3(0, 1, 0));
        std::vector<RayCast> rays;
        for (float s : {-0.6f, -0.25f, -0.08f, 0.08f, 0.25f, 0.6f})
            rays.push_back({p + ahead * 1.5f, glm::normalize(ahead + side * s), 20.0f});
        for (float x : {-0.8f, 0.8f})
            for (float z : {-1.3f, 1.3f}) rays.push_back({p + side * x + ahead * z, Vec3(0, -1, 0), 1.0f});
        cars.push_back(std::move(rays));
    }
    int hits = 0;
    std::vector<RaycastHit> found(10);
    for (auto _ : state) {
        hits = 0;
        for (const auto& rays : cars) {
            if (together) {
                hits += static_cast<int>(w.world->Raycasts(rays, found, kAllLayers));
                continue;
            }
            RaycastHit hit;
            for (const RayCast& r : rays)
                hits += w.world->Raycast(r.origin, r.direction, r.maxDistance, hit, kAllLayers) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_CarRays100)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 1,000 chase-camera sweeps: a 0.4 m ball from above a car on the track back 7.5 m to where the
// camera wants to be, turned to either side; nearly all find nothing in the way.
void BM_CameraSphereCasts1000(benchmark::State& state) {
    RaceWorld w;
    struct Sweep {
        Vec3 origin, dir;
    };
    std::vector<Sweep> sweeps;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(0, 2 * math::kPi), across(-5, 5), turn(-0.6f, 0.6f);
    for (int i = 0; i < 1000; ++i) {
        const float a = angle(rng);
        const Vec3 look = OnRing(a, kRadius + across(rng), 1.5f);
        const Vec3 back = OnRing(a - 0.05f, kRadius, 1.5f) - look;
        const Vec3 flat = glm::normalize(Vec3(back.x, 0, back.z));
        const Vec3 side = glm::cross(flat, Vec3(0, 1, 0)) * turn(rng);
        sweeps.push_back({look, glm::normalize(flat + side + Vec3(0, 0.15f, 0))});
    }
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        RaycastHit hit;
        for (const Sweep& s : sweeps)
            hits += w.world->SphereCast(s.origin, 0.4f, s.dir, 7.5f, hit, kAllLayers) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_CameraSphereCasts1000)->Unit(benchmark::kMicrosecond);

}  // namespace
