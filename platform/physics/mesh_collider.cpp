/*
 * Turns shared triangle data into a Bullet shape: a convex hull of the vertices when one is asked
 * for or the body needs it, otherwise an exact triangle surface with a lookup grid. The data comes
 * from SetMesh or from a lookup by name in RefreshSource, and both raise the version that feeds
 * the shape key. RefreshSource has to run before the key is taken, or a changed name goes
 * unnoticed.
 */
#include "platform/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btShapeHull.h>

#include <algorithm>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/physics_internal.h"

namespace platform {

namespace {
// Bullet's hull tests walk every point; past this many we keep only the hull's own corners.
constexpr int kMaxHullPoints = 255;
}  // namespace

void MeshCollider::SetMesh(std::shared_ptr<MeshData> data) {
    data_ = std::move(data);
    // Marks the current name as already looked up, so the next RefreshSource does not replace this
    // data with the named asset. A later change of name still does.
    resolvedName_ = mesh;
    ++version_;
}

void MeshCollider::RefreshSource() {
    if (mesh == resolvedName_) return;
    // Stored before the lookup, so a missing asset is reported once and not searched for again
    // until the name changes.
    resolvedName_ = mesh;
    if (mesh.empty()) return;  // keeps a mesh handed over with SetMesh
    data_ = Assets::Find<MeshData>(mesh);
    ++version_;
    if (!data_)
        LogError("MeshCollider on '" + (node() ? node()->name() : std::string("?")) + "': no mesh named '" +
                 mesh + "' in the assets");
}

uint64_t MeshCollider::ShapeKey() const {
    const MeshData* d = data_.get();
    // The counts catch a mesh that grew or shrank in place; moved vertices alone leave the key as
    // it was.
    return HashValues({5, double(convex), double(inflateMesh), skinWidth, double(version_),
                       double(reinterpret_cast<uintptr_t>(d)), d ? double(d->positions.size()) : 0.0,
                       d ? double(d->indices.size()) : 0.0});
}

bool MeshCollider::BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const {
    const std::string who = "MeshCollider on '" + (node() ? node()->name() : std::string("?")) + "'";
    if (!data_) {
        if (mesh.empty()) LogError(who + ": no mesh set");
        return false;  // a missing named mesh was reported when it was looked up
    }
    const MeshData& d = *data_;
    if (d.positions.empty()) {
        LogError(who + ": the mesh has no vertices");
        return false;
    }
    if (convex || convexOnly) {
        if (!convex)
            LogWarning(who + ": a dynamic body cannot carry a non-convex mesh; using its convex hull");
        auto hull = std::make_unique<btConvexHullShape>();
        // The false puts off the bounding box, which is then worked out once after the loop
        // instead of at every point.
        for (const Vec3& p : d.positions) hull->addPoint(physics_detail::ToBt(p * scale), false);
        hull->recalcLocalAabb();
        if (hull->getNumPoints() > 8) hull->optimizeConvexHull();
        if (hull->getNumPoints() > kMaxHullPoints) {
            btShapeHull reducer(hull.get());
            reducer.buildHull(hull->getMargin());
            auto reduced = std::make_unique<btConvexHullShape>();
            for (int i = 0; i < reducer.numVertices(); ++i)
                reduced->addPoint(reducer.getVertexPointer()[i], false);
            reduced->recalcLocalAabb();
            hull = std::move(reduced);
        }
        // The corners' mean stands in for the solid's centre (exact for a tetrahedron, close for most).
        btVector3 sum(0, 0, 0);
        // Summed after the reduction, so vertices already dropped from the hull do not pull the
        // centre.
        for (int i = 0; i < hull->getNumPoints(); ++i) sum += hull->getUnscaledPoints()[i];
        out.centroid = physics_detail::FromBt(sum / btScalar(std::max(hull->getNumPoints(), 1)));
        // Bullet grows hulls by their margin: keep it thin unless asked to inflate.
        hull->setMargin(inflateMesh ? std::max(skinWidth, 0.001f) : 0.01f);
        hull->recalcLocalAabb();  // the cached box includes the margin
        out.shape = std::move(hull);
        return true;
    }
    if (d.indices.size() < 3 || d.indices.size() % 3 != 0) {
        LogError(who + ": the mesh needs whole triangles (" + std::to_string(d.indices.size()) + " indices)");
        return false;
    }
    // Bullet reads vertices by index without a bounds check, so every index is tested before the
    // shape is built.
    for (uint32_t i : d.indices)
        if (i >= d.positions.size()) {
            LogError(who + ": index " + std::to_string(i) + " is past the " +
                     std::to_string(d.positions.size()) + " vertices");
            return false;
        }
    // The index-vertex array keeps pointers into out.vertices and out.indices, so both are filled
    // completely before it is made and must not be resized while the shape is in use.
    out.vertices.reserve(d.positions.size() * 3);
    for (const Vec3& p : d.positions) {
        const Vec3 s = p * scale;
        out.vertices.insert(out.vertices.end(), {s.x, s.y, s.z});
    }
    out.indices.assign(d.indices.begin(), d.indices.end());
    out.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(d.positions.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(out.meshInterface.get(), true, true);
    // Needs the quantized tree that the two true arguments above ask for. The grid can be null,
    // for example with fewer than 32 triangles, and the shape is still complete without it.
    out.grid = physics_detail::MeshGrid::Build(*shape);
    out.shape = std::move(shape);
    out.concave = true;
    return true;
}

}  // namespace platform
