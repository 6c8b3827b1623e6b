/*
 * Builds triangle meshes in memory: boxes, cylinders, planes, height fields and roads swept along
 * a spline. Apart from the box, whose size is fixed, each builder first predicts its vertex and
 * triangle counts in saturating 64-bit arithmetic and has them checked against the limits. Refused
 * input is logged and gives an empty mesh. Vertices are appended through AddVertex, and triangles
 * a, b, c are wound so that cross(b - a, c - a) points out of the visible face. The size functions
 * must be kept in step with their builders.
 */
#include "platform/render/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace platform {

namespace {

// Adds a triangle wound so that its face looks along `facing`.
void AddTriangleFacing(MeshData& m, uint32_t a, uint32_t b, uint32_t c, Vec3 facing) {
    // The winding is measured, not assumed, so one loop can build both the top and the bottom cap
    // of a cylinder. A triangle without area keeps the order given.
    Vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (glm::dot(n, facing) >= 0) {
        m.indices.insert(m.indices.end(), {a, b, c});
    } else {
        m.indices.insert(m.indices.end(), {a, c, b});
    }
}

// The one place that appends vertices, which keeps the three arrays equally long. The returned
// index stays valid because vertices are only ever added at the end.
uint32_t AddVertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

// A quad strip between two rails sampled at the same stations. `faceNormals` gives the way each
// station's face looks; `v` the texture coordinate along the strip.
void AddStrip(MeshData& m, const std::vector<Vec3>& railA, const std::vector<Vec3>& railB,
              const std::vector<Vec3>& faceNormals, float uA, float uB, const std::vector<float>& v) {
    // The other lists must be at least as long as railA. Fewer than two stations span no quad, so
    // nothing is added.
    const size_t n = railA.size();
    if (n < 2) return;
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (size_t i = 0; i < n; ++i) {
        AddVertex(m, railA[i], faceNormals[i], Vec2(uA, v[i]));
        AddVertex(m, railB[i], faceNormals[i], Vec2(uB, v[i]));
    }
    // One winding for the whole strip, decided by the strip as a whole so that a degenerate
    // quad cannot flip a single pair of triangles.
    float sense = 0;
    // Adds up how far each quad, taken as A forward then across to B, agrees with its wanted
    // normal; larger quads weigh more.
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec3 c = glm::cross(railA[i + 1] - railA[i], railB[i] - railA[i]);
        sense += glm::dot(c, faceNormals[i]);
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        // Rails alternate in the vertex list, A on even offsets and B on odd ones. With base 10,
        // quad 2 uses a0 = 14, b0 = 15, a1 = 16 and b1 = 17.
        uint32_t a0 = base + 2 * i, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
        if (sense >= 0) {
            m.indices.insert(m.indices.end(), {a0, a1, b0, b0, a1, b1});
        } else {
            m.indices.insert(m.indices.end(), {a0, b0, a1, b0, b1, a1});
        }
    }
}

// Grid triangles shared by planes and height fields: each cell is split along the diagonal from
// its low corner to its high corner, so sampling can match the drawn surface.
void AddGridIndices(MeshData& m, uint32_t base, int columns, int rows) {
    // `columns` and `rows` count vertices, not cells, and the vertices must have been added row by
    // row from `base`. With base 0 and 3 columns, the cell at row 1, column 1 has corners 4, 5, 7
    // and 8 and gives triangles 4, 7, 8 and 4, 8, 5, both facing +Y.
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            uint32_t i00 =
                base + static_cast<uint32_t>(static_cast<size_t>(r) * static_cast<size_t>(columns) +
                                             static_cast<size_t>(c));
            uint32_t i10 = i00 + 1;
            uint32_t i01 = i00 + static_cast<uint32_t>(columns);
            uint32_t i11 = i01 + 1;
            m.indices.insert(m.indices.end(), {i00, i01, i11, i00, i11, i10});
        }
    }
}

// Gives a point between p1 (u = 0) and p2 (u = 1); p0 and p3 only shape the bend. Neighbouring
// points are blended in pairs, then those results again, until one point is left.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
    // Centripetal parameterisation: no cusps or self-loops on uneven spacing.
    auto knot = [](float t, Vec3 a, Vec3 b) {
        // Knots are spaced by the square root of the distance: points 4 apart lie 2 apart in t.
        // The floor keeps the divisions below from dividing by zero when two points coincide.
        float d = std::sqrt(glm::length(b - a));
        return t + std::max(d, 1e-4f);
    };
    float t0 = 0;
    float t1 = knot(t0, p0, p1);
    float t2 = knot(t1, p1, p2);
    float t3 = knot(t2, p2, p3);
    float t = t1 + (t2 - t1) * u;
    Vec3 a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
    Vec3 a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
    Vec3 a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
    Vec3 b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
    Vec3 b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
    return (t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2;
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A negative count becomes 0; a plain cast would turn it into an enormous number.
uint64_t U64(int v) {
    return v > 0 ? static_cast<uint64_t>(v) : 0;
}

// Logs why a shape is refused; true when it may be built.
bool Buildable(const char* who, const MeshSize& size) {
    std::string why;
    if (WithinMeshLimits(size, why)) return true;
    LogError(std::string(who) + ": " + why);
    return false;
}

}  // namespace

// Mirrors MakeCylinder, including its minimum of 3 segments. Each cap needs a centre and n rim
// vertices, so two caps add as many vertices as the side. With 8 segments and caps: 18 + 18 = 36
// vertices and 16 + 16 = 32 triangles.
MeshSize CylinderSize(int segments, bool caps) {
    const uint64_t n = std::max<uint64_t>(U64(segments), 3);
    MeshSize s;
    s.vertices = SaturatingMul(2, SaturatingAdd(n, 1));
    s.triangles = SaturatingMul(2, n);
    if (caps) {
        s.vertices = SaturatingAdd(s.vertices, SaturatingMul(2, SaturatingAdd(n, 1)));
        s.triangles = SaturatingAdd(s.triangles, SaturatingMul(2, n));
    }
    return s;
}

// Subdivisions count cells along a side, so 4 of them give 5 x 5 = 25 vertices and 2 x 16 = 32
// triangles.
MeshSize PlaneSize(int subdivisions) {
    const uint64_t n = std::max<uint64_t>(U64(subdivisions), 1);
    return MeshSize{SaturatingMul(n + 1, n + 1), SaturatingMul(2, SaturatingMul(n, n))};
}

MeshSize HeightFieldSize(int columns, int rows) {
    // An impossible grid reports size zero, which passes the limits. Refusing it is the job of
    // CheckHeightField, which MakeHeightField therefore calls first.
    if (columns < 2 || rows < 2) return {};
    return MeshSize{SaturatingMul(U64(columns), U64(rows)),
                    SaturatingMul(2, SaturatingMul(U64(columns) - 1, U64(rows) - 1))};
}

// An upper bound for MakeRoad, since SampleSpline may drop repeated points. Four open points at 8
// samples give 3 x 8 + 1 = 25 samples, so 50 vertices and 48 triangles without walls; thick walls
// make that 7 strips, 350 and 336.
MeshSize RoadSize(size_t points, bool closed, int samplesPerSegment, float wallHeight, float wallThickness) {
    if (points < 2) return {};
    const uint64_t segments = closed ? points : points - 1;
    const uint64_t samples =
        SaturatingAdd(SaturatingMul(segments, std::max<uint64_t>(U64(samplesPerSegment), 1)), 1);
    // The road, then per wall its inner face and, when it has a thickness, its top and outer face.
    const uint64_t strips = wallHeight > 0 ? (wallThickness > 0 ? 7 : 3) : 1;
    return MeshSize{SaturatingMul(SaturatingMul(2, samples), strips),
                    SaturatingMul(SaturatingMul(2, samples - 1), strips)};
}

// A mesh exactly at a limit is allowed. `why` is written only on refusal.
bool WithinMeshLimits(const MeshSize& size, std::string& why) {
    if (size.vertices > mesh_limits::kMaxVertices) {
        why = "the mesh would have " + std::to_string(size.vertices) + " vertices; at most " +
              std::to_string(mesh_limits::kMaxVertices) + " are allowed";
        return false;
    }
    if (size.triangles > mesh_limits::kMaxTriangles) {
        why = "the mesh would have " + std::to_string(size.triangles) + " triangles; at most " +
              std::to_string(mesh_limits::kMaxTriangles) + " are allowed";
        return false;
    }
    return true;
}

MeshData MakeBox(Vec3 size) {
    MeshData m;
    // Comparing for "greater than zero" and negating also refuses NaN; Finite adds the check for
    // infinity.
    if (!(size.x > 0 && size.y > 0 && size.z > 0) || !Finite(size)) {
        LogError("MakeBox: size must be positive on every axis; got (" + std::to_string(size.x) + ", " +
                 std::to_string(size.y) + ", " + std::to_string(size.z) + ")");
        return m;
    }
    const Vec3 h = size * 0.5f;
    struct Face {
        Vec3 n, up;
    };
    // Each face gets four vertices of its own, 24 in all, because a shared corner could not hold
    // three flat normals. `up` must not be parallel to `n`, or the cross product below would be
    // zero; the top and bottom therefore use Z.
    const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}},   {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        // Right across the face as seen from in front of it (left-handed).
        Vec3 right = glm::cross(f.n, f.up);
        // Multiplying by the half size per axis picks the extent that matters. For size (2, 4, 6)
        // and the +X face, c = (1, 0, 0), r = (0, 0, 3) and u = (0, 2, 0).
        Vec3 c = f.n * h;
        Vec3 r = right * h;
        Vec3 u = f.up * h;
        uint32_t v0 = AddVertex(m, c - r - u, f.n, {0, 0});
        uint32_t v1 = AddVertex(m, c - r + u, f.n, {0, 1});
        uint32_t v2 = AddVertex(m, c + r + u, f.n, {1, 1});
        uint32_t v3 = AddVertex(m, c + r - u, f.n, {1, 0});
        m.indices.insert(m.indices.end(), {v0, v1, v2, v0, v2, v3});
    }
    return m;
}

// The cylinder stands along Y with its middle at the origin. Too few segments are raised to 3 with
// a warning, while a bad radius or height is refused.
MeshData MakeCylinder(float radius, float height, int segments, bool caps) {
    MeshData m;
    if (!(radius > 0) || !(height > 0) || !std::isfinite(radius) || !std::isfinite(height)) {
        LogError("MakeCylinder: radius and height must be positive; got radius " + std::to_string(radius) +
                 ", height " + std::to_string(height));
        return m;
    }
    if (segments < 3) {
        LogWarning("MakeCylinder: " + std::to_string(segments) + " segments is too few, using 3");
        segments = 3;
    }
    if (!Buildable("MakeCylinder", CylinderSize(segments, caps))) return m;
    const float y0 = -height * 0.5f, y1 = height * 0.5f;
    // Side: the seam column is doubled so uvs can run 0..1 around.
    const uint32_t sideBase = static_cast<uint32_t>(m.positions.size());
    // Runs one step past the last segment: the extra column repeats the first position with u = 1.
    // Without it the last quad would squeeze the texture backwards to u = 0.
    for (int j = 0; j <= segments; ++j) {
        float a = 2.0f * math::kPi * static_cast<float>(j) / static_cast<float>(segments);
        // The angle starts at +Z and turns towards +X. This unit vector is the normal and, scaled
        // by the radius, the position.
        Vec3 n(std::sin(a), 0, std::cos(a));
        float u = static_cast<float>(j) / static_cast<float>(segments);
        AddVertex(m, Vec3(n.x * radius, y0, n.z * radius), n, {u, 0});
        AddVertex(m, Vec3(n.x * radius, y1, n.z * radius), n, {u, 1});
    }
    for (int j = 0; j < segments; ++j) {
        uint32_t b0 = sideBase + 2 * static_cast<uint32_t>(j), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        m.indices.insert(m.indices.end(), {b0, b1, t0, t0, b1, t1});
    }
    if (!caps) return m;
    // The caps repeat the rim positions with normals along the axis, which keeps the edge between
    // side and cap sharp.
    for (int side = 0; side < 2; ++side) {
        const float y = side == 0 ? y1 : y0;
        const Vec3 n(0, side == 0 ? 1.0f : -1.0f, 0);
        uint32_t centre = AddVertex(m, Vec3(0, y, 0), n, {0.5f, 0.5f});
        uint32_t rim = static_cast<uint32_t>(m.positions.size());
        for (int j = 0; j < segments; ++j) {
            float a = 2.0f * math::kPi * static_cast<float>(j) / static_cast<float>(segments);
            float s = std::sin(a), c = std::cos(a);
            AddVertex(m, Vec3(s * radius, y, c * radius), n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
        }
        for (int j = 0; j < segments; ++j) {
            uint32_t a = rim + static_cast<uint32_t>(j);
            // The remainder closes the fan: with 8 segments, the last triangle joins rim vertex 7
            // to 0. No doubled seam is needed since cap uvs come from the position.
            uint32_t b = rim + static_cast<uint32_t>((j + 1) % segments);
            AddTriangleFacing(m, centre, a, b, n);
        }
    }
    return m;
}

// Lies flat at y = 0, centred on the origin and facing +Y; size.y is the extent along Z.
MeshData MakePlane(Vec2 size, int subdivisions) {
    MeshData m;
    if (!(size.x > 0 && size.y > 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) {
        LogError("MakePlane: size must be positive; got (" + std::to_string(size.x) + ", " +
                 std::to_string(size.y) + ")");
        return m;
    }
    if (subdivisions < 1) {
        LogWarning("MakePlane: " + std::to_string(subdivisions) + " subdivisions is too few, using 1");
        subdivisions = 1;
    }
    if (!Buildable("MakePlane", PlaneSize(subdivisions))) return m;
    const int n = subdivisions + 1;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            float fu = static_cast<float>(c) / static_cast<float>(subdivisions);
            float fv = static_cast<float>(r) / static_cast<float>(subdivisions);
            AddVertex(m, Vec3((fu - 0.5f) * size.x, 0, (fv - 0.5f) * size.y), Vec3(0, 1, 0), {fu, fv});
        }
    }
    AddGridIndices(m, 0, n, n);
    return m;
}

namespace {

// Must pass before HeightAt is used, which indexes the heights without looking at their number.
bool CheckHeightField(const HeightFieldDesc& d, const char* who) {
    if (d.columns < 2 || d.rows < 2) {
        LogError(std::string(who) + ": a height field needs at least 2 x 2 samples; got " +
                 std::to_string(d.columns) + " x " + std::to_string(d.rows));
        return false;
    }
    // Multiplied in 64 bits, since two large ints could overflow and make the comparison
    // meaningless.
    const uint64_t samples = static_cast<uint64_t>(d.columns) * static_cast<uint64_t>(d.rows);
    if (d.heights.size() != samples) {
        LogError(std::string(who) + ": " + std::to_string(d.columns) + " x " + std::to_string(d.rows) +
                 " grid needs " + std::to_string(samples) + " heights; got " +
                 std::to_string(d.heights.size()));
        return false;
    }
    if (!(d.cellSize.x > 0 && d.cellSize.y > 0)) {
        LogError(std::string(who) + ": cell size must be positive");
        return false;
    }
    return true;
}

// Heights are stored row by row. Positions outside the grid read the nearest border sample.
float HeightAt(const HeightFieldDesc& d, int c, int r) {
    c = std::clamp(c, 0, d.columns - 1);
    r = std::clamp(r, 0, d.rows - 1);
    return d.heights[static_cast<size_t>(r) * static_cast<size_t>(d.columns) + static_cast<size_t>(c)];
}

}  // namespace

// Unlike MakePlane, the field starts at the origin and grows towards +X and +Z. With at least two
// samples per axis, the divisions here never meet zero.
MeshData MakeHeightField(const HeightFieldDesc& d) {
    MeshData m;
    if (!CheckHeightField(d, "MakeHeightField")) return m;
    if (!Buildable("MakeHeightField", HeightFieldSize(d.columns, d.rows))) return m;
    const float du = 1.0f / static_cast<float>(d.columns - 1), dv = 1.0f / static_cast<float>(d.rows - 1);
    for (int r = 0; r < d.rows; ++r) {
        for (int c = 0; c < d.columns; ++c) {
            // Central differences (one-sided at the border) give smooth shading across cells.
            int cl = std::max(c - 1, 0), cr = std::min(c + 1, d.columns - 1);
            int rd = std::max(r - 1, 0), ru = std::min(r + 1, d.rows - 1);
            // For neighbours of height 1 and 3 with cells 2 wide, the slope is (3 - 1) / (2 x 2) =
            // 0.5. At a border the samples are only one cell apart, which cr - cl accounts for.
            float dhdx =
                (HeightAt(d, cr, r) - HeightAt(d, cl, r)) / (static_cast<float>(cr - cl) * d.cellSize.x);
            float dhdz =
                (HeightAt(d, c, ru) - HeightAt(d, c, rd)) / (static_cast<float>(ru - rd) * d.cellSize.y);
            // The normal leans downhill: a surface rising along +X tilts towards -X.
            Vec3 n = glm::normalize(Vec3(-dhdx, 1.0f, -dhdz));
            Vec3 p(static_cast<float>(c) * d.cellSize.x, HeightAt(d, c, r),
                   static_cast<float>(r) * d.cellSize.y);
            AddVertex(m, p, n, Vec2(c * du * d.uvTiling.x, r * dv * d.uvTiling.y));
        }
    }
    AddGridIndices(m, 0, d.columns, d.rows);
    return m;
}

// Takes x and z in the field's own space, as built by MakeHeightField. Points beyond the edge get
// the border height, and a faulty description gives 0.
float SampleHeightField(const HeightFieldDesc& d, float x, float z) {
    if (!CheckHeightField(d, "SampleHeightField")) return 0.0f;
    float gx = std::clamp(x / d.cellSize.x, 0.0f, static_cast<float>(d.columns - 1));
    float gz = std::clamp(z / d.cellSize.y, 0.0f, static_cast<float>(d.rows - 1));
    // The far edge belongs to the last cell, so that c + 1 still exists: with 5 columns, gx = 4
    // gives c = 3 and fx = 1.
    int c = std::min(static_cast<int>(gx), d.columns - 2);
    int r = std::min(static_cast<int>(gz), d.rows - 2);
    float fx = gx - static_cast<float>(c), fz = gz - static_cast<float>(r);
    float h00 = HeightAt(d, c, r), h10 = HeightAt(d, c + 1, r);
    float h01 = HeightAt(d, c, r + 1), h11 = HeightAt(d, c + 1, r + 1);
    // Same diagonal as the drawn triangles (low corner to high corner).
    if (fx <= fz) return h00 + fz * (h01 - h00) + fx * (h11 - h01);
    // The other triangle, walked along X first and then along Z. With h00 = 0, h10 = 2, h11 = 4,
    // fx = 0.75 and fz = 0.25 the height is 0 + 1.5 + 0.5 = 2.
    return h00 + fx * (h10 - h00) + fz * (h11 - h10);
}

// The curve passes through every point that is kept. A closed curve repeats its first point at the
// end, so 4 points with 2 samples each give 9. With fewer than two usable points the result is
// just those points, and past the limit it is empty, so callers must check its size.
std::vector<Vec3> SampleSpline(const std::vector<Vec3>& pts, bool closed, int samplesPerSegment) {
    std::vector<Vec3> out;
    // Repeated points would give zero-length segments and no direction.
    std::vector<Vec3> p;
    for (const Vec3& q : pts) {
        if (!Finite(q)) continue;
        if (p.empty() || glm::length(q - p.back()) > 1e-5f) p.push_back(q);
    }
    // A closed list may end where it began; the curve closes itself, so the repeat would only add
    // a segment without length.
    if (closed && p.size() > 2 && glm::length(p.front() - p.back()) <= 1e-5f) p.pop_back();
    if (p.size() < 2) return p;
    samplesPerSegment = std::max(samplesPerSegment, 1);
    const uint64_t count = SaturatingAdd(
        SaturatingMul(closed ? p.size() : p.size() - 1, static_cast<uint64_t>(samplesPerSegment)), 1);
    // Checked before memory is reserved and before sizes are narrowed to int.
    if (count > mesh_limits::kMaxVertices) {
        LogError("SampleSpline: " + std::to_string(count) + " points are too many; at most " +
                 std::to_string(mesh_limits::kMaxVertices) + " are allowed");
        return {};
    }
    const int n = static_cast<int>(p.size());
    // Supplies the neighbours beyond the ends. A closed curve wraps around: for n = 4, index -1
    // becomes 3, and the second remainder is needed because -1 % 4 is -1 in C++. An open curve
    // mirrors its end: points at 0 and 3 give an extra one at -3.
    auto at = [&](int i) -> Vec3 {
        if (closed) return p[static_cast<size_t>(((i % n) + n) % n)];
        if (i < 0) return 2.0f * p[0] - p[1];
        if (i >= n) return 2.0f * p[static_cast<size_t>(n - 1)] - p[static_cast<size_t>(n - 2)];
        return p[static_cast<size_t>(i)];
    };
    const int segments = closed ? n : n - 1;
    out.reserve(static_cast<size_t>(count));
    for (int s = 0; s < segments; ++s) {
        for (int k = 0; k < samplesPerSegment; ++k) {
            float u = static_cast<float>(k) / static_cast<float>(samplesPerSegment);
            // The given points are copied exactly rather than computed, so no rounding creeps in.
            out.push_back(k == 0 ? at(s) : CatmullRom(at(s - 1), at(s), at(s + 1), at(s + 2), u));
        }
    }
    // Each segment stops short of its end point, so the very last one is added here.
    out.push_back(closed ? p[0] : p.back());
    return out;
}

// Samples the centre line, finds a sideways direction and normal at each station, and lays strips
// between the resulting rails: the road surface, then the walls along both edges.
MeshData MakeRoad(const RoadDesc& d) {
    MeshData m;
    if (!(d.width > 0) || !std::isfinite(d.width)) {
        LogError("MakeRoad: width must be positive; got " + std::to_string(d.width));
        return m;
    }
    // Runs on the raw point count, before any sampling is done.
    if (!Buildable("MakeRoad", RoadSize(d.centreLine.size(), d.closed, d.samplesPerSegment, d.wallHeight,
                                        d.wallThickness)))
        return m;
    std::vector<Vec3> c = SampleSpline(d.centreLine, d.closed, d.samplesPerSegment);
    if (c.size() < 2) {
        LogError("MakeRoad: the centre line needs at least 2 distinct points; got " +
                 std::to_string(d.centreLine.size()));
        return m;
    }
    const size_t n = c.size();
    // With only three samples, c[n - 2] and c[1] would be the same point and give the seam no
    // direction.
    const bool loop = d.closed && glm::length(c.front() - c.back()) < 1e-4f && n > 3;
    std::vector<Vec3> right(n), normal(n), left(n), rightEdge(n);
    std::vector<float> v(n, 0.0f);
    // Without a length of its own, one repeat of the texture is as long as the road is wide.
    const float uvLength = d.uvLength > 0 ? d.uvLength : d.width;
    Vec3 lastRight(1, 0, 0);
    for (size_t i = 0; i < n; ++i) {
        Vec3 prev, next;
        if (loop && (i == 0 || i == n - 1)) {
            // The seam uses the neighbours on both sides of the start so the ends meet flush.
            prev = c[n - 2];
            next = c[1];
        } else {
            prev = c[i == 0 ? 0 : i - 1];
            next = c[i + 1 < n ? i + 1 : n - 1];
        }
        Vec3 t = next - prev;
        // At the seam the two neighbours may coincide; the step next to this station then gives
        // the direction, and kForward serves if that has no length either.
        if (glm::length(t) < 1e-6f) t = c[std::min(i + 1, n - 1)] - c[i == 0 ? 0 : i - 1];
        t = glm::length(t) > 1e-6f ? glm::normalize(t) : math::kForward;
        // Crossing with up keeps the sideways direction level, so the road does not bank in
        // curves, even on a slope.
        Vec3 r = glm::cross(math::kUp, t);
        // A vertical stretch has no sideways direction of its own; keep the last one.
        r = glm::length(r) > 1e-4f ? glm::normalize(r) : lastRight;
        lastRight = r;
        right[i] = r;
        normal[i] = glm::normalize(glm::cross(t, r));
        left[i] = c[i] - r * (d.width * 0.5f);
        rightEdge[i] = c[i] + r * (d.width * 0.5f);
        // v grows with the distance travelled, so the texture does not stretch where samples lie
        // further apart: a step of 1 with uvLength 4 adds 0.25.
        if (i > 0) v[i] = v[i - 1] + glm::length(c[i] - c[i - 1]) / uvLength;
    }
    AddStrip(m, left, rightEdge, normal, 0.0f, 1.0f, v);

    if (d.wallHeight > 0) {
        const float th = std::max(d.wallThickness, 0.0f);
        const Vec3 up = math::kUp * d.wallHeight;
        for (int side = 0; side < 2; ++side) {
            const std::vector<Vec3>& edge = side == 0 ? left : rightEdge;
            // Inner faces look onto the road; outer faces away from it.
            const float inward = side == 0 ? 1.0f : -1.0f;
            std::vector<Vec3> innerBottom(n), innerTop(n), outerTop(n), outerBottom(n), inN(n), outN(n),
                upN(n, math::kUp);
            for (size_t i = 0; i < n; ++i) {
                // Points away from the road on either side: -right at the left edge, +right at the
                // right edge.
                Vec3 out = -right[i] * inward;
                innerBottom[i] = edge[i];
                innerTop[i] = edge[i] + up;
                // Thickness grows outwards from the road's edge, so walls do not narrow the road.
                outerTop[i] = innerTop[i] + out * th;
                outerBottom[i] = edge[i] + out * th;
                inN[i] = -out;
                outN[i] = out;
            }
            AddStrip(m, innerBottom, innerTop, inN, 0.0f, 1.0f, v);
            // Each strip has its own vertices, which keeps the wall's edges sharp. The number of
            // strips here must match the 3 or 7 that RoadSize counts.
            if (th > 0) {
                AddStrip(m, innerTop, outerTop, upN, 0.0f, 1.0f, v);
                AddStrip(m, outerTop, outerBottom, outN, 0.0f, 1.0f, v);
            }
        }
    }
    return m;
}

}  // namespace platform
