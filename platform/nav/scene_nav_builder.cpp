/*
 * Turns the loaded scenes' static colliders into one world-space NavGeometry and hands it to
 * BuildCurrentNavMesh. Collect walks each node tree from its root and adds every collider that
 * passes IsStaticSolid in the way its shape needs. Once installed, the listener repeats the whole
 * collection on each scene load.
 */
#include "platform/nav/scene_nav_builder.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/height_field_collider.h"
#include "platform/physics/mesh_collider.h"

namespace platform {

NavBuildSettings LevelNavBuildSettings() {
    NavBuildSettings s;
    s.cellSize = 0.5f;
    s.agentRadius = 1.0f;
    return s;
}

namespace {

bool IsStaticSolid(const Collider& c) {
    return !c.destroyed() && c.isActiveAndEnabled() && !c.isTrigger && c.attachedRigidbody() == nullptr;
}

void AddHeightField(NavGeometry& g, const HeightFieldCollider& h) {
    // Fewer than two samples on a side make no cell, and one would divide by zero in the spacing
    // below.
    if (h.samplesX < 2 || h.samplesZ < 2 || h.heights.size() != size_t(h.samplesX) * size_t(h.samplesZ)) return;
    std::vector<Vec3> verts;
    std::vector<uint32_t> idx;
    verts.reserve(h.heights.size());
    const float dx = h.size.x / float(h.samplesX - 1), dz = h.size.z / float(h.samplesZ - 1);
    for (int r = 0; r < h.samplesZ; ++r)
        for (int c = 0; c < h.samplesX; ++c)
            verts.push_back(h.center + Vec3(c * dx, h.heights[size_t(r) * h.samplesX + c] * h.size.y, r * dz));
    // Two upward triangles a cell, split from (1,0) to (0,1) as the collision shape is.
    for (int r = 0; r + 1 < h.samplesZ; ++r)
        for (int c = 0; c + 1 < h.samplesX; ++c) {
            // Samples run along x first, then z. With samplesX 3, the first cell has corners 0, 1,
            // 3 and 4 and gives triangles (0,3,1) and (1,3,4).
            const uint32_t p00 = r * h.samplesX + c, p10 = p00 + 1, p01 = p00 + h.samplesX, p11 = p01 + 1;
            idx.insert(idx.end(), {p00, p01, p10, p10, p01, p11});
        }
    g.Add(verts, idx, h.node()->localToWorld());
}

// An inactive or destroyed node ends the walk there, so its children are skipped too.
void Collect(Node* n, NavGeometry& g) {
    if (n->destroyed() || !n->activeInHierarchy()) return;
    for (auto& comp : n->components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !IsStaticSolid(*c)) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            Vec3 half = box->size * n->lossyScale() * 0.5f;
            // A mirrored node has negative scale, which would give negative half sizes; hence the
            // absolute value.
            g.AddBox(n->TransformPoint(box->center), glm::abs(half), n->rotation());
        } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
            if (auto data = Assets::Find<MeshData>(mesh->mesh))
                g.Add(data->positions, data->indices, n->localToWorld());
        } else if (auto* hf = dynamic_cast<HeightFieldCollider*>(c)) {
            AddHeightField(g, *hf);
        }
    }
    for (auto& ch : n->children()) Collect(ch.get(), g);
}

}  // namespace

NavGeometry CollectStaticGeometry(const Engine& engine) {
    NavGeometry g;
    for (Scene* s : engine.loadedScenes())
        for (auto& r : s->roots()) Collect(r.get(), g);
    return g;
}

bool BuildNavMeshFromScenes(const Engine& engine, const NavBuildSettings& settings) {
    NavGeometry g = CollectStaticGeometry(engine);
    if (g.TriangleCount() == 0) {
        ClearCurrentNavMesh();
        return false;
    }
    return BuildCurrentNavMesh(g, settings);
}

void InstallSceneNavMesh(Engine& engine, const NavBuildSettings& settings) {
    Engine* e = &engine;
    // The settings are copied because the reference may be to a default argument that is gone
    // after this call. The loaded scene itself is ignored, as all loaded scenes are collected
    // again.
    engine.AddSceneLoadedListener([e, settings](Scene&) { BuildNavMeshFromScenes(*e, settings); });
}

}  // namespace platform
