/*
 * Turns a pane into triangular splinters cut from a jittered grid, and breaks it by setting them
 * loose. OnCreate checks the settings and, when asked to precalculate, bakes the splinters under a
 * hidden child; enabling the component then runs breakWindow, which reveals them or builds them on
 * the spot. The break happens once: it removes the pane's own collider and renderer and starts the
 * timers that later strip or remove the pieces. All panes draw from one shared generator, so the
 * order in which they bake and break decides their shapes and pushes.
 */
#include "tools/BreakGlass.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <random>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/mesh_data.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"

namespace VelmorGameSet {

using namespace platform;

namespace {

// Largest torque about each axis, in either direction.
constexpr float kTorque = 50.0f;
// Every splinter mesh gets its own name so that no two share an upload.
std::atomic<uint64_t> splinterSerial{0};

// The glass draws from a generator of its own, seeded from the run's seed: panes stay
// reproducible and leave the race's own random draws as they were. It starts again whenever the
// run's generator is seeded, so a game set up again with the same seed gets the same panes
// whatever panes an earlier game in the process broke or baked.
std::mt19937_64& GlassGenerator() {
    static std::mt19937_64 generator;
    static bool seeded = false;
    static uint64_t seededAt = 0;  // Random::seedings() when it was seeded
    // Compares the count of seedings, not the seed, so seeding again with the same value restarts
    // the sequence too.
    if (!seeded || seededAt != Random::seedings()) {
        seeded = true;
        seededAt = Random::seedings();
        generator.seed(Random::seed() ^ 0x9E3779B97F4A7C15ull);
    }
    return generator;
}

// Uniform in [0, 1].
float GlassValue() {
    // The shift keeps the top 24 of 64 bits, which a float holds exactly; dividing by the largest
    // such number makes both 0 and 1 reachable.
    return static_cast<float>(GlassGenerator()() >> 40) / static_cast<float>((1u << 24) - 1);
}

// Uniform whole number in [min, max).
int GlassRange(int min, int max) {
    // An empty or reversed range gives min and uses up no draw; it also keeps the modulo below
    // from dividing by zero.
    if (max <= min) return min;
    return min + static_cast<int>(GlassGenerator()() % static_cast<uint64_t>(max - min));
}

std::string Where(const Node* n) {
    return "BreakGlass on " + (n ? n->name() : std::string("?"));
}

}  // namespace

// Returns an empty text for a good value, otherwise what was expected, worded to follow "expected"
// in the error OnCreate logs.
std::string BreakGlass::CheckLayer(int l) {
    if (l < 0 || l > 31) return "a layer number from 0 to 31 (not a layer mask)";
    return {};
}

// bakeVertices divides by both counts, so a zero must be stopped here.
std::string BreakGlass::CheckParts(int parts) {
    if (parts < 1) return "a whole number of at least 1";
    return {};
}

// Lays the grid points row by row over a unit square centred on the origin, so point (c, r) has
// index c + r * cols. Each point is shifted by up to one cell along x and y; with 5 parts x stays
// within -0.7 to 0.7.
void BreakGlass::bakeVertices(bool trianglesToo) {
    const int cols = partsX + 1;
    const int rows = partsY + 1;
    vertices.assign(static_cast<size_t>(cols) * rows, Vec3(0));
    normals.assign(vertices.size(), Vec3(0, 0, -1));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Declared one after another, the draws have a fixed order; as arguments of one call
            // their order would be open and a seed could give different panes.
            const float u1 = GlassValue(), u2 = GlassValue(), u3 = GlassValue(), u4 = GlassValue();
            const float s1 = u1 > 0.5f ? 1.0f : -1.0f;
            const float s3 = u3 > 0.5f ? 1.0f : -1.0f;
            // With 5 parts, c = 0, u1 = 0.8 and u2 = 0.5, this is 0 - 0.5 + 0.5 / 5 = -0.4.
            const float x = static_cast<float>(c) / partsX - 0.5f + s1 * u2 / partsX;
            const float y = static_cast<float>(r) / partsY - 0.5f + s3 * u4 / partsY;
            vertices[static_cast<size_t>(c + r * cols)] = Vec3(x, y, 0);
        }
    // bakeSplinters works out the same corner indices by itself and does not need this list.
    if (!trianglesToo) return;
    tris.clear();
    tris.reserve(static_cast<size_t>(partsX) * partsY * 6);
    for (int r = 0; r < partsY; ++r)
        for (int c = 0; c < partsX; ++c) {
            const int a = c + r * cols;
            const int b = c + (r + 1) * cols;
            tris.insert(tris.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
}

// Cuts each grid cell into two splinters; the vertices must be baked first. With 5 columns of
// cells, cell 0 has a = 0 and b = 6 and gives the triangles 0, 1, 6 and 6, 1, 7, which share an
// edge.
void BreakGlass::bakeSplinters() {
    splinters.clear();
    Node* parent = node()->CreateChild("Splinters");
    // Hidden before it is filled, so the pieces join an inactive holder and wait there for the
    // break.
    if (preCalculate) parent->SetActive(false);
    splinterParent = parent;
    const int cols = partsX + 1;
    splinters.reserve(static_cast<size_t>(partsX) * partsY * 2);
    for (int r = 0; r < partsY; ++r)
        for (int c = 0; c < partsX; ++c) {
            const int a = c + r * cols;
            const int b = c + (r + 1) * cols;
            const int first[3] = {a, a + 1, b};
            const int second[3] = {b, a + 1, b + 1};
            generateSingleSplinter(first, parent);
            generateSingleSplinter(second, parent);
        }
}

// Draws a sign and then a size for each axis. A splinter without a body returns before any draw,
// so it does not shift the numbers later pieces get.
void BreakGlass::AddRandomTorque(Node* splinter) {
    RigidBody* body = splinter ? splinter->GetComponent<RigidBody>() : nullptr;
    if (!body) return;
    float t[3];
    for (float& v : t) {
        const float sign = GlassValue() > 0.5f ? kTorque : -kTorque;
        v = GlassValue() * sign;
    }
    body->AddTorque(Vec3(t[0], t[1], t[2]));
}

// Builds one splinter from three grid indices. Its mesh is stored relative to the first corner, so
// the node itself sits at that corner and turns and scales with the pane.
void BreakGlass::generateSingleSplinter(const int tri[3], Node* parent) {
    const size_t count = vertices.size();
    for (int i = 0; i < 3; ++i)
        if (tri[i] < 0 || static_cast<size_t>(tri[i]) >= count) {
            LogWarning(Where(node()) + ": grid point " + std::to_string(tri[i]) +
                       " does not exist; splinter skipped");
            return;
        }
    const Vec3 v0 = vertices[static_cast<size_t>(tri[0])];
    auto mesh = std::make_shared<MeshData>();
    mesh->positions = {Vec3(0), vertices[static_cast<size_t>(tri[1])] - v0,
                       vertices[static_cast<size_t>(tri[2])] - v0};
    mesh->normals.assign(3, Vec3(0, 0, -1));
    mesh->uvs.assign(3, Vec2(0));
    mesh->indices = {0, 1, 2, 2, 1, 0};  // both faces show

    Node* pane = node();
    const Vec3 panePos = pane->position();
    const Vec3 scale = pane->localScale();
    // Laid out upright, then turned with the pane about its up axis.
    const Vec3 offset(v0.x * scale.x, v0.y * scale.y, 0.0f);
    const Quat yaw = glm::angleAxis(glm::radians(pane->eulerAngles().y), pane->up());

    // The node has no parent yet, so the local position set here is its world position.
    std::unique_ptr<Node> owned = Node::Create("Glass Splinter");
    Node* s = owned.get();
    s->SetLocalPosition(panePos + yaw * offset);
    s->SetLocalScale(scale);
    s->SetLocalRotation(pane->localRotation());
    s->SetLayer(layer);

    const uint64_t serial = ++splinterSerial;
    auto* renderer = s->AddComponent<MeshRenderer>();
    renderer->mesh = "Glass Splinter#" + std::to_string(serial);
    renderer->SetMeshData(mesh);
    // Copies the pane's look, which requires the pane's renderer to be there still; breakWindow
    // therefore removes it after baking.
    if (auto* paneRenderer = pane->GetComponent<MeshRenderer>()) {
        renderer->material = paneRenderer->material;
        renderer->color = paneRenderer->color;
        if (MaterialPtr m = paneRenderer->sharedMaterial()) renderer->SetSharedMaterial(m);
    }
    auto* collider = s->AddComponent<MeshCollider>();
    collider->convex = true;
    collider->inflateMesh = true;
    collider->SetMesh(mesh);
    auto* body = s->AddComponent<RigidBody>();
    // The node's origin is a corner of the triangle, so the balance point is given explicitly as
    // the mean of the three corners.
    body->centerOfMass = (mesh->positions[0] + mesh->positions[1] + mesh->positions[2]) / 3.0f;

    Node* placed = nullptr;
    // Baked pieces wait under the hidden holder. Pieces built at the break become scene roots,
    // independent of the pane, or go under the pane's topmost node if it is in no scene.
    if (preCalculate && parent) {
        placed = parent->AddChild(std::move(owned), true);
    } else if (Scene* scene = pane->scene()) {
        placed = scene->AddRoot(std::move(owned));
    } else {
        placed = pane->root()->AddChild(std::move(owned), true);
    }
    if (!placed) return;
    splinters.push_back(placed);
    // Baked pieces get their spin from breakWindow instead, when they are revealed.
    if (addTorques && !preCalculate) AddRandomTorque(placed);
}

// Called once, from the break itself, so both times count from there and not from the baking. A
// time of 0 or less leaves that timer out.
void BreakGlass::ScheduleRemovals() {
    Engine* engine = Engine::current();
    if (!engine) return;
    for (const Ref<Node>& ref : splinters) {
        Node* s = ref.get();
        if (!s) continue;
        if (destroySplintersTime > 0) engine->DestroyLater(s, destroySplintersTime);
    }
    if (destroyPhysicsTime <= 0) return;
    // One timer for the lot: they all came loose at once.
    std::vector<Ref<Node>> loose = splinters;
    const bool colliderToo = destroyColliderWithPhysics;
    // The callback holds its own copies of the references and the flag. Pieces destroyed before it
    // fires read as null and are skipped, as when the removal time is shorter than the physics
    // time.
    Invoke(
        [loose, colliderToo] {
            for (const Ref<Node>& ref : loose) {
                Node* s = ref.get();
                if (!s) continue;
                if (colliderToo)
                    if (auto* c = s->GetComponent<MeshCollider>()) Engine::Destroy(c);
                if (auto* b = s->GetComponent<RigidBody>()) Engine::Destroy(b);
            }
        },
        destroyPhysicsTime);
}

// Breaks the pane on the first call; a later call just plays the sound again. Either way it
// returns the splinters that still exist, and a pane with refused settings returns none.
std::vector<Node*> BreakGlass::breakWindow() {
    std::vector<Node*> out;
    if (!valid_) return out;
    if (!isBroken) {
        if (allreadyCalculated) {
            if (Node* parent = splinterParent.get()) parent->SetActive(true);
            // This switch covers the push as well as the spin: without it, baked pieces are
            // revealed with neither.
            if (addTorques)
                for (const Ref<Node>& ref : splinters) {
                    Node* s = ref.get();
                    if (!s) continue;
                    AddRandomTorque(s);
                    // Whole numbers from -1000 to 999 for each axis, drawn in separate statements
                    // to keep their order fixed.
                    const int fx = GlassRange(-1000, 1000);
                    const int fy = GlassRange(-1000, 1000);
                    const int fz = GlassRange(-1000, 1000);
                    if (auto* body = s->GetComponent<RigidBody>())
                        body->AddForce(
                            Vec3(static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(fz)));
                }
        } else {
            // Points first, then the pieces cut from them. Pieces made here are spun as they are
            // built but get no push.
            bakeVertices(false);
            bakeSplinters();
        }
        // Neighbouring pieces overlap and would force each other apart. The rule holds for the
        // whole layer, so anything else placed on it stops colliding with its own kind too.
        if (PhysicsWorld* world = PhysicsWorld::Current()) world->IgnoreLayerCollision(layer, layer);
        Node* pane = node();
        if (auto* c = pane->GetComponent<Collider>()) Engine::Destroy(c);
        if (auto* r = pane->GetComponent<MeshRenderer>()) Engine::Destroy(r);
        isBroken = true;
        ScheduleRemovals();
    }
    if (!breakingSound.empty()) {
        if (auto* source = node()->GetComponent<AudioSource>()) {
            source->clip = breakingSound;
            source->Play();
        } else {
            LogWarning(Where(node()) + ": no AudioSource for the breaking sound");
        }
    }
    out.reserve(splinters.size());
    // References to removed pieces are passed over, so the result shrinks as the timers run while
    // the stored list does not.
    for (const Ref<Node>& ref : splinters)
        if (Node* s = ref.get()) out.push_back(s);
    return out;
}

// Checks the settings again because values set in code pass no loader. The first bad one is
// reported and marks the pane invalid, so nothing is baked and breakWindow does nothing.
void BreakGlass::OnCreate() {
    std::string why = CheckLayer(layer);
    if (why.empty()) why = CheckParts(partsX);
    if (why.empty()) why = CheckParts(partsY);
    if (!why.empty()) {
        valid_ = false;
        LogError(Where(node()) + ": layer " + std::to_string(layer) + ", parts " + std::to_string(partsX) +
                 " x " + std::to_string(partsY) + ": expected " + why + "; the pane will not break");
        return;
    }
    // The flag tells breakWindow to reveal these pieces rather than build new ones.
    if (preCalculate && !allreadyCalculated) {
        bakeVertices(false);
        bakeSplinters();
        allreadyCalculated = true;
    }
    const Vec3 e = node()->eulerAngles();
    // Read-back angles carry rounding; anything below a thousandth of a degree is upright.
    auto tilted = [](float a) {
        // Wrapping to one turn lets 359.9995 count as upright like 0, while 350, or -10, counts as
        // tilted.
        const float wrapped = std::fmod(std::fabs(a), 360.0f);
        return wrapped > 1e-3f && wrapped < 360.0f - 1e-3f;
    };
    // Only a warning: the pieces are laid out by the turn about the up axis alone, so a tilted
    // pane still bakes but its pieces may not line up with its face.
    if (tilted(e.x) || tilted(e.z)) LogWarning("Warning: Window must not be rotated around x and z!");
}

// Enabling is the trigger for the break, so a pane has to stay disabled until it should shatter.
void BreakGlass::OnEnable() {
    breakWindow();
}

}  // namespace VelmorGameSet
