// MeshRenderer: draws its node's mesh with a material. The mesh is a procedural primitive
// ("Box", "Cylinder", "Plane", "HeightField", "Road") built from the fields below, or, with no
// primitive, a shared MeshData asset named by `mesh`. The material is a shared asset named by
// `material` (every renderer naming it sees the same one), or a private one of `color`; while the
// named one is missing the renderer draws its own `color`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render_data.h"

namespace platform {

class MeshRenderer : public Component {
public:
    std::string primitive;  // empty: use the `mesh` asset
    std::string mesh;       // MeshData asset name
    std::string material;   // Material asset name; empty: a private material of `color`
    Color color{1, 1, 1, 1};

    // Box: size. Plane: size.x by size.z with subdivisions.
    Vec3 size{1, 1, 1};
    int subdivisions = 1;
    // Cylinder (axis Y).
    float radius = 0.5f;
    float height = 2.0f;
    int segments = 24;
    // Height field: columns x rows samples, cellSize apart, row after row.
    int columns = 0;
    int rows = 0;
    Vec2 cellSize{1, 1};
    std::vector<float> heights;
    // Height field and plane: metres of ground per texture repeat (0: one repeat over the whole
    // shape), so a ground material tiles at the same scale on every map.
    float tileSize = 0.0f;
    // Road along the spline through `points`, `width` wide, walls when wallHeight > 0.
    std::vector<Vec3> points;
    float width = 8.0f;
    bool closed = false;
    float wallHeight = 0.0f;
    float wallThickness = 0.3f;
    float uvLength = 8.0f;
    int samplesPerSegment = 8;
    // When set, the built mesh is also shared under this asset name (a MeshCollider can name it;
    // put the renderer before the collider on the node).
    std::string publishAs;

    // The geometry drawn, built on first use; null (and a log line) when it cannot be built.
    std::shared_ptr<MeshData> meshData();
    // The material drawn: the shared asset, or this renderer's own. While the named one is
    // missing (logged once) it is this renderer's own, of `color`.
    MaterialPtr sharedMaterial();
    // Draws with this material from now on, whatever `material` names (null: back to the name).
    void SetSharedMaterial(MaterialPtr m);
    // Draws geometry made at run time (no primitive); `mesh` names it for the upload cache, so
    // give each distinct mesh its own name.
    void SetMeshData(std::shared_ptr<MeshData> data);
    // Say so after changing the shape's fields at run time; the mesh is rebuilt on next use.
    void MarkMeshChanged();
    // Identifies the geometry: renderers with equal keys can share one upload.
    const std::string& meshKey();
    // The size of the mesh the shape fields describe, counted without building it (zero for a mesh
    // asset or a shape that cannot be built), and the shape in words for messages.
    MeshSize DescribedSize(std::string* shape = nullptr) const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    std::string BuildKey() const;
    MaterialPtr OwnMaterial();
    void ReleaseOwnUpload();
    std::shared_ptr<MeshData> data_;
    std::string key_;
    bool built_ = false;
    bool ownMesh_ = false;  // SetMeshData's geometry: its upload goes with this renderer
    MaterialPtr overrideMaterial_, resolved_, ownMaterial_;
    std::string resolvedName_;
    bool reportedMissingMaterial_ = false;
};

}  // namespace platform
