// MeshCollider: triangle geometry from a shared MeshData, named in the assets (`mesh`) or handed
// over with SetMesh. A non-convex mesh is an exact surface for static and kinematic use; `convex`
// wraps the vertices in their convex hull, which dynamic bodies need (a non-convex mesh on a dynamic
// body is treated as convex, with a warning). `inflateMesh` thickens the hull by `skinWidth`, so
// flat or nearly flat meshes still make a solid.
//
// The collider copies the geometry when it builds; edit a mesh in place and call SetMesh again to
// pick the change up.
#pragma once

#include <memory>
#include <string>

#include "platform/physics/collider.h"

namespace platform {

class MeshCollider : public Collider {
public:
    MeshCollider() = default;
    explicit MeshCollider(std::string meshName) : mesh(std::move(meshName)) {}

    std::string mesh;  // asset name; looked up when it changes
    bool convex = false;
    bool inflateMesh = false;
    float skinWidth = 0.01f;

    void SetMesh(std::shared_ptr<MeshData> data);
    const std::shared_ptr<MeshData>& sharedMesh() const { return data_; }

protected:
    void RefreshSource() override;
    uint64_t ShapeKey() const override;
    bool BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;

private:
    std::shared_ptr<MeshData> data_;
    std::string resolvedName_;
    uint64_t version_ = 0;
};

}  // namespace platform
