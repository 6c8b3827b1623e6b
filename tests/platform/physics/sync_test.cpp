// Queries push to the physics only the moved bodies they can meet; the rest wait for the step. A
// query's answer must not depend on that: each answer here is compared with the same query asked
// again once everything is synced, through a script of moves near and far from the casts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/math/math.h"

using namespace physicstest;

namespace {

// Bit for bit, so a float rounded differently shows.
std::string Bits(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
    return buf;
}
std::string Bits(Vec3 v) {
    return Bits(v.x) + "," + Bits(v.y) + "," + Bits(v.z);
}
std::string Said(const RaycastHit& h) {
    if (!h.collider) return "-";
    return h.node()->name() + "@" + Bits(h.distance) + " p" + Bits(h.point) + " n" + Bits(h.normal);
}
std::string Said(const std::vector<Collider*>& cs) {
    std::string out;
    for (const Collider* c : cs) out += c->node()->name() + " ";
    return out;
}

// Casts and overlaps about the origin, none reaching the far corners (x, z = ±40), and one cast
// down onto the far corner (40, 40). Each query syncs what it can meet, so the first to look at a
// moved body decides: `backwards` asks them the other way round.
std::vector<std::string> Ask(PhysicsWorld& w, bool backwards) {
    using Query = std::function<std::string()>;
    // Bodies a query leaves out by its filter or mask are as good as out of its way.
    const ColliderFilter notFar = [](const Collider& c) { return c.node()->name() != "Far"; };
    auto cast = [&w](LayerMask mask, QueryTriggers triggers, const ColliderFilter& filter) {
        RaycastHit hit;
        w.Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 30, hit, mask, triggers, filter);
        return Said(hit);
    };
    const Query queries[] = {
        [&] { return "ray " + cast(kDefaultRaycastLayers, QueryTriggers::UseGlobal, {}); },
        [&] { return "ray+triggers " + cast(kDefaultRaycastLayers, QueryTriggers::Collide, {}); },
        [&] { return "ray past Far " + cast(kDefaultRaycastLayers, QueryTriggers::Collide, notFar); },
        [&] { return "ray on layer 0 " + cast(1u << 0, QueryTriggers::Collide, {}); },
        [&] {
            std::string out = "all";
            for (const RaycastHit& h : w.RaycastAll(Vec3(0, 1, 0), Vec3(0, 0, 1), 30)) out += " " + Said(h);
            return out;
        },
        [&] {
            // A fan from one origin, its longest ray last.
            const RayCast rays[] = {
                {Vec3(0, 1, 0), Vec3(1, 0, 0), 30},
                {Vec3(0, 1, 0), Vec3(-1, 0, 0.2f), 30},
                {Vec3(0, 1, 0), Vec3(1, 0, 0), 45},
                {Vec3(0, 6, 5), Vec3(0, -1, 0), 10},
            };
            RaycastHit hits[4];
            w.Raycasts(rays, hits, kDefaultRaycastLayers, QueryTriggers::Ignore, notFar);
            std::string out = "batch";
            for (const RaycastHit& h : hits) out += " " + Said(h);
            return out;
        },
        [&] {
            RaycastHit hit;
            w.SphereCast(Vec3(0, 1, 0), 1.0f, Vec3(0.1f, 0, 1), 30, hit);
            return "sphere " + Said(hit);
        },
        [&] {
            std::string out = "sphere all";
            for (const RaycastHit& h : w.SphereCastAll(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), 30))
                out += " " + Said(h);
            return out;
        },
        [&] {
            return "ball " +
                   Said(w.OverlapSphere(Vec3(0, 1, 8), 2.0f, kDefaultRaycastLayers, QueryTriggers::Collide));
        },
        [&] {
            return "box " + Said(w.OverlapBox(Vec3(0, 1, 4), Vec3(1, 1, 3), math::FromEuler(Vec3(0, 30, 0))));
        },
        [&] {
            RaycastHit hit;
            w.Raycast(Vec3(40, 6, 40), Vec3(0, -1, 0), 10, hit);
            return "corner " + Said(hit);
        },
    };
    const size_t n = std::size(queries);
    std::vector<std::string> out(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t k = backwards ? n - 1 - i : i;
        out[k] = queries[k]();
    }
    return out;
}

struct Scene {
    Fixture f;
    Node* near = nullptr;  // kinematic, in the casts' way
    Node* far = nullptr;   // kinematic, at the far corner
    Node* rig = nullptr;   // kinematic, far, carrying a kinematic body of its own
    Node* rider = nullptr;
    Node* gate = nullptr;   // kinematic, far, with a trigger part ahead of it
    Node* crate = nullptr;  // solid, far
    Node* post = nullptr;   // a static collider, far
    Node* boom = nullptr;   // kinematic, far, with a solid part on a child node
    Node* boomArm = nullptr;
    std::vector<Node*> wanderers;  // kinematic, moved before every query round, mostly out of sight

    Scene() {
        f.Ground();
        near = f.BodyBox("Near", Vec3(0, 1, 12), Vec3(1), true);
        far = f.BodyBox("Far", Vec3(40, 1, 40), Vec3(1), true);
        rig = f.BodyBox("Rig", Vec3(-40, 1, -40), Vec3(1), true);
        rider = f.Make("Rider", Vec3(-40, 1, -37), rig);
        rider->AddComponent<RigidBody>()->isKinematic = true;
        rider->AddComponent<BoxCollider>(Vec3(1));
        gate = f.BodyBox("Gate", Vec3(40, 1, -40), Vec3(1), true);
        Node* zone = f.Box("GateZone", Vec3(40, 1, -42), Vec3(2), gate);
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        gate->SetLayer(kIgnoreRaycastLayer);  // the gate itself only: its trigger stays on layer 0
        crate = f.BodyBox("Crate", Vec3(-40, 0.5f, 40), Vec3(1));
        post = f.Box("Post", Vec3(-30, 1, 30), Vec3(1));
        boom = f.BodyBox("Boom", Vec3(-40, 1, 20), Vec3(1), true);
        boomArm = f.Box("BoomArm", Vec3(-40, 1, 23), Vec3(1), boom);
        for (int i = 0; i < 4; ++i) {
            wanderers.push_back(f.BodyBox("Wanderer" + std::to_string(i), Vec3(0), Vec3(1.5f), true));
            if (i % 2)
                f.Box("Sensor" + std::to_string(i), Vec3(0), Vec3(1), wanderers.back())
                    ->GetComponent<BoxCollider>()
                    ->isTrigger = true;
        }
        Wander(0);
        f.Steps(2);
    }
    RigidBody& Body(Node* n) { return *n->GetComponent<RigidBody>(); }
    // About the far corners; the first crosses the corner cast now and then, the last is teleported.
    void Wander(int round) {
        for (int i = 0; i < 4; ++i) {
            const float t = static_cast<float>(round) * 0.7f + static_cast<float>(i);
            const Vec3 corner((i & 1) ? 38.0f : -38.0f, 1, (i & 2) ? 38.0f : -38.0f);
            const Vec3 at = corner + Vec3(2.5f * std::cos(t), 0, 2.5f * std::sin(t));
            if (i == 3)
                Body(wanderers[i]).SetPosition(at);
            else
                wanderers[i]->SetPositionAndRotation(at, math::FromEuler(Vec3(0, 40.0f * t, 0)));
        }
    }
};

struct Move {
    const char* name;
    std::function<void(Scene&)> apply;
    bool stepAfter = false;
};

TEST(LazySync, AnswersMatchThoseWithEverythingSyncedFirst) {
    Scene s;
    const Move script[] = {
        {"nothing moved", [](Scene&) {}},
        {"far body moved, still far", [](Scene& s) { s.far->SetPosition(Vec3(38, 1, 41)); }},
        {"far body moved into the ray's path", [](Scene& s) { s.far->SetPosition(Vec3(0, 1, 20)); }},
        {"and out of it again", [](Scene& s) { s.far->SetPosition(Vec3(40, 1, 40)); }},
        // The sweep of a ball of radius 1 along (0.1, 0, 1) passes 0.7 from this box: it meets the
        // box, no ray does.
        {"moved beside the sweep's path, within its radius",
         [](Scene& s) { s.far->SetPosition(Vec3(1.85f, 1, 6)); }},
        {"near body moved nearer", [](Scene& s) { s.near->SetPosition(Vec3(0.3f, 1, 6)); }, true},
        {"moved away where no query looks", [](Scene& s) { s.far->SetPosition(Vec3(40, 1, -20)); }},
        // The batch leaves Far out by its filter; Near it counts. Out of every query's way first, so
        // that only where it goes next can be met.
        {"near body moved where no query looks", [](Scene& s) { s.near->SetPosition(Vec3(35, 1, -25)); }},
        {"then where only the fan's longest ray reaches",
         [](Scene& s) { s.near->SetPosition(Vec3(40, 1, 0.2f)); }},
        {"and back", [](Scene& s) { s.near->SetPosition(Vec3(0.3f, 1, 6)); }},
        {"then into the path before the step", [](Scene& s) { s.far->SetPosition(Vec3(0, 1, 3)); }},
        {"teleported across", [](Scene& s) { s.Body(s.near).SetPosition(Vec3(-0.2f, 1, 9)); }},
        {"moved toward a target in the path", [](Scene& s) { s.Body(s.far).MovePosition(Vec3(0, 1, 16)); },
         true},
        {"turned where it stands", [](Scene& s) { s.far->SetRotation(math::FromEuler(Vec3(0, 45, 0))); }},
        {"a nested body carried into the path",
         [](Scene& s) {
             s.rig->SetPosition(Vec3(6, 1, 2));
             s.rider->SetPosition(Vec3(0, 1, 5));
         }},
        {"its parent carried far away", [](Scene& s) { s.rig->SetPosition(Vec3(-40, 1, 0)); }},
        {"a trigger carried into the path", [](Scene& s) { s.gate->SetPosition(Vec3(0, 1, 10)); }, true},
        {"the trigger moved on", [](Scene& s) { s.gate->SetPosition(Vec3(0.5f, 1, 7)); }},
        {"a static collider moved into the path", [](Scene& s) { s.post->SetPosition(Vec3(0, 1, 2)); }},
        {"a solid body teleported into the path",
         [](Scene& s) { s.Body(s.crate).SetPosition(Vec3(0, 1, 1.5f)); }},
        {"everything moved at once",
         [](Scene& s) {
             s.near->SetPosition(Vec3(35, 1, 35));
             s.far->SetPosition(Vec3(0, 1, 12));
             s.gate->SetPosition(Vec3(-35, 1, -35));
             s.post->SetPosition(Vec3(-30, 1, 30));
             s.Body(s.crate).SetPosition(Vec3(-40, 0.5f, 40));
         }},
        {"moved into the path, then taken out",
         [](Scene& s) {
             s.gate->SetPosition(Vec3(0, 1, 4));
             Engine::Destroy(s.gate);
         }},
        {"moved far, taken out, the step after",
         [](Scene& s) {
             s.near->SetPosition(Vec3(40, 1, 20));
             Engine::Destroy(s.near);
         },
         true},
        // Fields the game writes on a body: every query looks at them on all bodies.
        {"a body's freeze flags set while others wander",
         [](Scene& s) {
             s.far->SetPosition(Vec3(0.2f, 1, 11));
             s.Body(s.far).constraints = kFreezeRotation;
         }},
        {"a kinematic body in the path made solid", [](Scene& s) { s.Body(s.far).isKinematic = false; },
         true},
        {"and kinematic again, moved beside the path",
         [](Scene& s) {
             s.Body(s.far).isKinematic = true;
             s.far->SetPosition(Vec3(1.2f, 1, 14));
         }},
        // A body's parts moved within it: the world marks the body itself, no field changed.
        {"a body's part moved within it into the path",
         [](Scene& s) { s.boomArm->SetPosition(Vec3(0, 1, 18)); }},
        {"the part moved on along the path", [](Scene& s) { s.boomArm->SetPosition(Vec3(0.4f, 1, 4)); },
         true},
        {"after a step", [](Scene&) {}},
    };
    int round = 0;
    for (const Move& m : script) {
        SCOPED_TRACE(m.name);
        s.Wander(++round);
        m.apply(s);
        const bool backwards = round % 2 == 0;
        const std::vector<std::string> lazy = Ask(s.f.world, backwards);
        s.f.world.SyncTransforms();
        EXPECT_EQ(lazy, Ask(s.f.world, backwards));
        if (m.stepAfter) s.f.Steps(1);
    }
}

// Bodies the queries left unsynced are still where the step finds its contacts and triggers.
TEST(LazySync, TheStepSeesMovesNoQueryCouldMeet) {
    Fixture f;
    f.Ground();
    Node* zone = f.Box("Zone", Vec3(40, 1, 40), Vec3(4));
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    ContactLog* zoneLog = f.Log(zone, "zone");
    Node* runner = f.BodyBox("Runner", Vec3(-40, 1, -40), Vec3(1), true);
    Node* crate = f.BodyBox("Crate", Vec3(40, 0.5f, -40), Vec3(1));
    ContactLog* crateLog = f.Log(crate, "crate");
    f.Steps(3);
    RaycastHit hit;
    auto lookElsewhere = [&] {
        f.world.Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 10, hit);
        f.world.SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(1, 0, 0), 10, hit);
    };
    runner->SetPosition(Vec3(40, 1, 40));
    lookElsewhere();
    f.Steps(1);
    EXPECT_EQ(zoneLog->enters, 1);
    runner->SetPosition(Vec3(-40, 1, -40));
    lookElsewhere();
    f.Steps(1);
    EXPECT_EQ(zoneLog->exits, 1);
    // Moved (not teleported) into the crate: the crate is hit and pushed.
    const int begins = crateLog->begins;  // with the ground
    runner->SetPosition(Vec3(39.6f, 0.5f, -40));
    lookElsewhere();
    f.Steps(1);
    EXPECT_EQ(crateLog->begins, begins + 1);
    EXPECT_EQ(crateLog->lastBegin.otherCollider->node(), runner);
}

}  // namespace
