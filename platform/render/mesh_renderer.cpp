/*
 * Turns a renderer's shape fields, or the name of a shared asset, into CPU geometry, a text key
 * that identifies that geometry, and a material to draw it with. Geometry is built lazily: the
 * first request builds it, stores the key beside it and keeps both until MarkMeshChanged or
 * SetMeshData replaces them. Field edits alone are therefore not noticed. The material takes a
 * separate path and is worked out on each request, so a colour edit shows the next time it is
 * asked for.
 */
#include "platform/render/mesh_renderer.h"

#include <cstdio>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/render/render_system.h"

namespace platform {

namespace {

// None and Unknown stay apart because None falls back to the `mesh` asset, while Unknown yields no
// geometry even if `mesh` is set.
enum class Primitive { None, Box, Cylinder, Plane, HeightField, Road, Unknown };

// Only the listed spellings match, so "BOX" is Unknown.
Primitive Parse(const std::string& s) {
    if (s.empty()) return Primitive::None;
    if (s == "Box" || s == "box" || s == "Cube" || s == "cube") return Primitive::Box;
    if (s == "Cylinder" || s == "cylinder") return Primitive::Cylinder;
    if (s == "Plane" || s == "plane") return Primitive::Plane;
    if (s == "HeightField" || s == "heightField" || s == "Terrain" || s == "terrain")
        return Primitive::HeightField;
    if (s == "Road" || s == "road") return Primitive::Road;
    return Primitive::Unknown;
}

// Hexadecimal floats are exact, so values that differ in the last bit still give different keys,
// where rounded decimals could merge two shapes. The comma keeps neighbouring numbers from running
// together. A float needs at most six hex digits after the point, so the text fits the buffer.
void Put(std::string& k, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%a,", static_cast<double>(v));
    k += buf;
}
void Put(std::string& k, Vec3 v) {
    Put(k, v.x);
    Put(k, v.y);
    Put(k, v.z);
}

}  // namespace

// Every field that alters the built geometry has to be written here. Renderers with equal keys can
// share one upload, so a field left out would let one shape be drawn in place of another.
std::string MeshRenderer::BuildKey() const {
    std::string k;
    switch (Parse(primitive)) {
        case Primitive::Box:
            k = "box:";
            Put(k, size);
            break;
        case Primitive::Cylinder:
            k = "cylinder:";
            Put(k, radius);
            Put(k, height);
            k += std::to_string(segments);
            break;
        case Primitive::Plane:
            k = "plane:";
            Put(k, size);
            // The tile size counts as shape because meshData() bakes it into the uvs.
            Put(k, tileSize);
            k += std::to_string(subdivisions);
            break;
        case Primitive::HeightField:
            k = "heightfield:" + std::to_string(columns) + "x" + std::to_string(rows) + ":";
            Put(k, cellSize.x);
            Put(k, cellSize.y);
            Put(k, tileSize);
            // Each sample goes in, so two fields match only when all their heights do; the key
            // grows with the grid.
            for (float h : heights) Put(k, h);
            break;
        case Primitive::Road:
            k = "road:";
            Put(k, width);
            Put(k, wallHeight);
            Put(k, wallThickness);
            Put(k, uvLength);
            k += std::to_string(samplesPerSegment) + (closed ? "c:" : "o:");
            for (Vec3 p : points) Put(k, p);
            break;
        case Primitive::None:
            // A shared asset: its identity, so a replaced asset is uploaded anew.
            if (data_) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(data_.get()));
                k = "asset:" + mesh + "@" + buf;
            }
            break;
        case Primitive::Unknown:
            break;
    }
    return k;
}

MeshSize MeshRenderer::DescribedSize(std::string* shape) const {
    auto say = [&](std::string text) {
        if (shape) *shape = std::move(text);
    };
    switch (Parse(primitive)) {
        case Primitive::Box:
            say("a box");
            // Six faces with four vertices and two triangles each.
            return MeshSize{24, 12};
        case Primitive::Cylinder:
            say("a cylinder of " + std::to_string(segments) + " segments");
            return CylinderSize(segments);
        case Primitive::Plane:
            say("a plane of " + std::to_string(subdivisions) + " subdivisions");
            return PlaneSize(subdivisions);
        case Primitive::HeightField:
            say("a height field of " + std::to_string(columns) + " x " + std::to_string(rows) + " samples");
            // A grid that does not match its heights builds nothing (and says so when built).
            if (HeightFieldSize(columns, rows).vertices != heights.size()) return {};
            return HeightFieldSize(columns, rows);
        case Primitive::Road:
            say("a road of " + std::to_string(points.size()) + " points at " +
                std::to_string(samplesPerSegment) + " samples per segment");
            return RoadSize(points.size(), closed, samplesPerSegment, wallHeight, wallThickness);
        case Primitive::None:
        case Primitive::Unknown:
            break;
    }
    say("a mesh asset");
    return {};
}

void MeshRenderer::OnCreate() {
    if (Parse(primitive) == Primitive::Unknown) {
        LogError("MeshRenderer on " + (node() ? node()->name() : std::string("?")) +
                 ": unknown primitive \"" + primitive + "\" (Box, Cylinder, Plane, HeightField or Road)");
    }
    // Building now rather than at first draw puts the asset in place for components created later
    // that look it up by name.
    if (!publishAs.empty()) meshData();
}

void MeshRenderer::SetMeshData(std::shared_ptr<MeshData> data) {
    // The primitive must be cleared before BuildKey() runs, or the key would describe the old
    // shape instead of this data.
    primitive.clear();
    data_ = (data && !data->empty()) ? std::move(data) : nullptr;
    // Marks the geometry as final, so meshData() returns it without looking `mesh` up among the
    // assets.
    built_ = true;
    key_ = data_ ? BuildKey() : std::string();
    ownMesh_ = data_ != nullptr;
}

void MeshRenderer::OnDestroy() {
    ReleaseOwnUpload();
}

void MeshRenderer::ReleaseOwnUpload() {
    // Shared shapes stay cached for the next renderer; a run-time mesh is this renderer's alone.
    if (ownMesh_ && !key_.empty())
        if (Engine* e = Engine::current())
            if (RenderSystem* rs = e->FindSystem<RenderSystem>()) rs->ReleaseMesh(key_);
    // Makes a second call do nothing, as when OnDestroy follows MarkMeshChanged.
    ownMesh_ = false;
}

void MeshRenderer::MarkMeshChanged() {
    // Has to come before the key is cleared, since the upload is released by that key. Geometry
    // given to SetMeshData is dropped too: the next use looks for an asset named `mesh`.
    ReleaseOwnUpload();
    built_ = false;
    data_.reset();
    key_.clear();
}

std::shared_ptr<MeshData> MeshRenderer::meshData() {
    if (built_) return data_;
    // Set before building, so a failure is remembered as well: a missing asset is logged once and
    // not searched for again until MarkMeshChanged.
    built_ = true;
    const std::string where = node() ? node()->name() : std::string("?");
    switch (Parse(primitive)) {
        case Primitive::Box:
            data_ = std::make_shared<MeshData>(MakeBox(size));
            break;
        case Primitive::Cylinder:
            data_ = std::make_shared<MeshData>(MakeCylinder(radius, height, segments));
            break;
        case Primitive::Plane:
            data_ = std::make_shared<MeshData>(MakePlane(Vec2(size.x, size.z), subdivisions));
            if (tileSize > 0)
                for (Vec2& uv : data_->uvs) uv *= Vec2(size.x, size.z) / tileSize;
            break;
        case Primitive::HeightField: {
            HeightFieldDesc d;
            d.columns = columns;
            d.rows = rows;
            d.cellSize = cellSize;
            d.heights = heights;
            // The extent is counted in gaps, not samples: 11 columns 2 apart span 20, which at
            // tileSize 5 gives 4 repeats. With a single row or column that side would have no
            // length, so the default tiling stays.
            if (tileSize > 0 && columns > 1 && rows > 1)
                d.uvTiling = Vec2(static_cast<float>(columns - 1) * cellSize.x,
                                  static_cast<float>(rows - 1) * cellSize.y) /
                             tileSize;
            data_ = std::make_shared<MeshData>(MakeHeightField(d));
            break;
        }
        case Primitive::Road: {
            RoadDesc d;
            d.centreLine = points;
            d.width = width;
            d.closed = closed;
            d.wallHeight = wallHeight;
            d.wallThickness = wallThickness;
            d.uvLength = uvLength;
            d.samplesPerSegment = samplesPerSegment;
            data_ = std::make_shared<MeshData>(MakeRoad(d));
            break;
        }
        case Primitive::None:
            data_ = mesh.empty() ? nullptr : Assets::Find<MeshData>(mesh);
            if (!data_) {
                LogError("MeshRenderer on " + where + ": " +
                         (mesh.empty() ? std::string("neither a primitive nor a mesh asset is named")
                                       : "no mesh asset named \"" + mesh + "\""));
            }
            break;
        // Silent here, since OnCreate reports an unknown primitive.
        case Primitive::Unknown:
            data_.reset();
            break;
    }
    if (data_ && data_->empty()) data_.reset();  // the builder logged why
    // Comes after data_ is settled, because the key of an asset is made from its pointer. No
    // geometry means an empty key.
    key_ = data_ ? BuildKey() : std::string();
    if (data_ && !publishAs.empty()) Assets::Add<MeshData>(publishAs, data_);
    return data_;
}

const std::string& MeshRenderer::meshKey() {
    meshData();
    return key_;
}

MaterialPtr MeshRenderer::OwnMaterial() {
    if (!ownMaterial_) {
        ownMaterial_ = std::make_shared<Material>();
        ownMaterial_->name = (node() ? node()->name() : std::string("?")) + " (own)";
    }
    // Copied on every call, so the one private material follows later changes to `color`.
    ownMaterial_->color = color;
    // A see-through colour draws blended (blob shadows, glass).
    ownMaterial_->transparent = color.w < 1.0f;
    return ownMaterial_;
}

// An override wins, then the named asset, then the private material.
MaterialPtr MeshRenderer::sharedMaterial() {
    if (overrideMaterial_) return overrideMaterial_;
    if (material.empty()) return OwnMaterial();
    // Once found, the material is kept until `material` holds a different name.
    if (!resolved_ || resolvedName_ != material) {
        // Looked up again until it appears, so materials may be registered after the scene loads.
        resolved_ = Assets::Find<Material>(material);
        resolvedName_ = material;
        // The flag is never reset, so a renderer warns once even if it is later given another
        // missing name.
        if (!resolved_ && !reportedMissingMaterial_) {
            reportedMissingMaterial_ = true;
            LogWarning("MeshRenderer on " + (node() ? node()->name() : std::string("?")) +
                       ": no material named \"" + material + "\"; drawing its own colour");
        }
    }
    return resolved_ ? resolved_ : OwnMaterial();
}

void MeshRenderer::SetSharedMaterial(MaterialPtr m) {
    overrideMaterial_ = std::move(m);
}

}  // namespace platform
