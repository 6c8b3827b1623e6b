/*
 * Builds a tiled walkable mesh from triangles with Recast, answers point and path queries on it
 * through Detour, and saves and loads the result. A build checks its input, sizes a grid, marks
 * triangles walkable by slope, sorts them into tiles and builds those on several threads; the
 * calling thread then adds the tiles to the mesh one by one. Loading skips Recast and hands the
 * stored tile bytes to Detour once their sizes add up. Settings, bounds and id are set last, and a
 * build or load that fails logs why and returns null.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/log.h"
#include "platform/nav/nav_detour.h"
#include "platform/nav/nav_shared.h"

namespace platform {

namespace {

// The most polygons a path's corridor can hold; a longer one is cut short at the far end, and
// FindPath then reports it as partial.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
// Search nodes in the query's pool. A search that runs out of them settles for the closest polygon
// it reached, which gives a partial path.
constexpr int kQueryNodes = 8192;
// 32-bit polygon handles: tile and polygon index share 22 bits, the rest is the salt.
constexpr int kRefIndexBits = 22;
// Limits the whole grid, empty tiles included, before any tile is built; 1 << 20 allows for
// example 1024 by 1024 tiles.
constexpr long long kMaxGridTiles = 1 << 20;

// Starts at 1, so an id of 0 can stand for no mesh in remembered answers. Build and Load draw from
// the same counter.
std::atomic<uint64_t> nextMeshId{1};

void LogBuildFailure(const std::string& why) {
    LogError("NavMesh: build failed: " + why);
}

// Recast and Detour turn coordinates into integer cell numbers, which a NaN or an infinity cannot
// give, so points are tested before they get that far.
bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The smallest power of two not below v: 5 gives 8, 8 stays 8, and zero or less gives 1. Must not
// be asked for more than 1 << 30, past which p would overflow.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Exact for powers of two only, hence NextPow2 first: 8 gives 3, and 1 gives 0 bits.
int Log2(int pow2) {
    int bits = 0;
    while ((1 << bits) < pow2) ++bits;
    return bits;
}

// Collects Recast's messages; tiles build on worker threads, so they are logged afterwards.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) {}
    std::vector<std::pair<rcLogCategory, std::string>> messages;

protected:
    // The text is copied because msg is a buffer of Recast's that lasts only for the call. Each
    // worker has a context of its own, so the list needs no lock.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) return;
        messages.emplace_back(category, std::string(msg, static_cast<size_t>(std::max(len, 0))));
    }
};

// These deleters let unique_ptr release Recast's objects with Recast's own free functions, so each
// early return in BuildTile cleans up after itself.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// One tile's work and its result. A worker touches only the jobs it drew, so the fields need no
// lock. Null data with an empty error means that nothing in the tile was walkable, which is not a
// failure.
struct TileJob {
    int tx = 0;
    int ty = 0;
    // Triangle numbers, not vertex indices; triangle t has its corners at indices 3t to 3t + 2.
    std::vector<int> triangles;
    unsigned char* data = nullptr;  // Detour tile data (dtAlloc), owned until added to the mesh
    int dataSize = 0;
    int polyCount = 0;
    std::string error;
};

// What all tiles share, only read while the workers run. The pointers borrow from the geometry and
// from Build's list of areas, which outlive the workers because Build joins them first.
struct BuildInput {
    const float* verts = nullptr;
    int vertCount = 0;
    const uint32_t* indices = nullptr;
    const unsigned char* areas = nullptr;  // per triangle
    // Sizes common to all tiles, with the height bounds filled in; BuildTile works on a copy and
    // sets the x and z bounds for its own tile.
    rcConfig base{};
    float tileWorld = 0;
    float origin[3]{};
    float detailSampleDist = 0;
    float detailSampleMaxError = 0;
    NavPartition partition = NavPartition::Watershed;
};

// Takes one tile through voxels, walkable spans, regions, contours, polygons and height detail to
// packed Detour data. A failed stage sets the error and returns; a stage that finds nothing left
// returns with neither error nor data.
void BuildTile(const BuildInput& in, TileJob& job, BuildContext& ctx) {
    rcConfig cfg = in.base;
    // The tile is voxelised wider than it is, so that erosion and regions near its edge take in
    // the neighbours' geometry. With a border of 5 cells of 0.2 m and tiles of 10 m, tile 1 spans
    // 9 to 21 m from the origin instead of 10 to 20.
    const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = in.origin[0] + static_cast<float>(job.tx) * in.tileWorld - pad;
    cfg.bmin[2] = in.origin[2] + static_cast<float>(job.ty) * in.tileWorld - pad;
    cfg.bmax[0] = in.origin[0] + static_cast<float>(job.tx + 1) * in.tileWorld + pad;
    cfg.bmax[2] = in.origin[2] + static_cast<float>(job.ty + 1) * in.tileWorld + pad;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        job.error = "out of memory for the voxel grid";
        return;
    }
    for (int t : job.triangles) {
        const uint32_t* tri = in.indices + static_cast<size_t>(t) * 3;
        if (!rcRasterizeTriangle(&ctx, in.verts + tri[0] * 3, in.verts + tri[1] * 3, in.verts + tri[2] * 3,
                                 in.areas[t], *solid, cfg.walkableClimb)) {
            job.error = "could not voxelise the triangles";
            return;
        }
    }
    // The order matters: low obstacles within climbing height are first made walkable, then ledges
    // and spans without headroom lose the mark. The other way round, the first filter could undo
    // the ledge filter's work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        job.error = "could not build the compact height field";
        return;
    }
    // The voxel grid has served its purpose; freeing it now lowers the peak memory while other
    // threads hold grids of their own.
    solid.reset();
    if (chf->spanCount == 0) return;  // nothing walkable in this tile
    // Pulls the walkable area back from walls and drops by the agent's radius, so that paths can
    // treat the agent as a point. It has to come before the regions, which are cut from what is
    // left.
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        job.error = "could not erode the walkable area";
        return;
    }

    bool regions = false;
    // Only the watershed needs a distance field first; the other two work from the spans directly,
    // and layers take no merge size. A value outside the enum leaves regions false and ends as an
    // error.
    switch (in.partition) {
        case NavPartition::Watershed:
            regions = rcBuildDistanceField(&ctx, *chf) &&
                      rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regions =
                rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Layers:
            regions = rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea);
            break;
    }
    if (!regions) {
        job.error = "could not partition the walkable area";
        return;
    }

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        job.error = "could not trace the region contours";
        return;
    }
    // Regions below the minimum size are dropped, so a tile with walkable spans can still end up
    // empty here.
    if (cset->nconts == 0) return;

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        job.error = "could not triangulate the contours into polygons";
        return;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, in.detailSampleDist, in.detailSampleMaxError, *dmesh)) {
        job.error = "could not build the height detail";
        return;
    }
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0) return;
    // Polygon corners are stored as 16-bit vertex numbers in which 0xffff means none. Checking
    // here gives a message that says what to change.
    if (pmesh->nverts >= 0xffff) {
        job.error = "a tile has too many vertices; use smaller tiles";
        return;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        // The query filter accepts only polygons carrying this flag; without it no search would
        // find anything on the mesh.
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavWalkableFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Back from cells to metres, so the tile records the rounded sizes that the voxels used: a
    // climb of 0.5 m at a cell height of 0.2 m was floored to 2 cells and is stored as 0.4 m.
    params.walkableHeight = static_cast<float>(cfg.walkableHeight) * cfg.ch;
    params.walkableRadius = static_cast<float>(cfg.walkableRadius) * cfg.cs;
    params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    params.tileX = job.tx;
    params.tileY = job.ty;
    params.tileLayer = 0;
    // The polygon mesh's bounds have the border taken off again, unlike those in cfg, so the tile
    // matches its own square of the grid.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // A tree of boxes over the polygons, so that a nearest-polygon search need not visit every
    // polygon of the tile.
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &job.data, &job.dataSize)) {
        job.error = "could not pack a tile for Detour";
        return;
    }
    job.polyCount = pmesh->npolys;
}

}  // namespace

// --- NavMesh ----------------------------------------------------------------------------------

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr that holds it needs that to
// delete it.
NavMesh::~NavMesh() = default;

std::unique_ptr<NavMesh> NavMesh::Build(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                                        const NavBuildSettings& settings) {
    NavGeometry geometry;
    if (!geometry.Add(vertices, indices)) {
        LogBuildFailure("bad triangle indices");
        return nullptr;
    }
    return Build(geometry, settings);
}

std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavBuildSettings& settings) {
    if (std::string why = nav_detail::ValidateSettings(settings); !why.empty()) {
        LogBuildFailure(why);
        return nullptr;
    }
    const size_t triCount = geometry.TriangleCount();
    if (triCount == 0 || geometry.indices.size() % 3 != 0) {
        LogBuildFailure(triCount == 0 ? "no triangles" : "index count is not a multiple of 3");
        return nullptr;
    }
    // No flags at all means that any triangle may be walkable; otherwise there must be one per
    // triangle, because the slope loop reads them by triangle number.
    if (!geometry.walkable.empty() && geometry.walkable.size() != triCount) {
        LogBuildFailure("walkable flags (" + std::to_string(geometry.walkable.size()) +
                        ") do not match the " + std::to_string(triCount) + " triangles");
        return nullptr;
    }
    // Recast counts in int, and vertex v begins at float 3v, so three times the vertex count has
    // to fit as well.
    if (geometry.vertices.size() > static_cast<size_t>(INT32_MAX / 3) ||
        triCount > static_cast<size_t>(INT32_MAX)) {
        LogBuildFailure("too many vertices or triangles");
        return nullptr;
    }
    // The loops below and Recast itself look vertices up without a check, so a stray index has to
    // stop the build here.
    for (uint32_t i : geometry.indices) {
        if (i >= geometry.vertices.size()) {
            LogBuildFailure("triangle index " + std::to_string(i) + " is past the " +
                            std::to_string(geometry.vertices.size()) + " vertices");
            return nullptr;
        }
    }
    for (const Vec3& v : geometry.vertices) {
        if (!Finite(v)) {
            LogBuildFailure("a vertex is not a finite number");
            return nullptr;
        }
    }

    // Vertex 0 exists: there is at least one triangle, and its indices were found to be in range.
    const float* verts = &geometry.vertices[0].x;
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertices are passed to Recast as packed floats");
    const int vertCount = static_cast<int>(geometry.vertices.size());
    float bmin[3], bmax[3];
    rcCalcBounds(verts, vertCount, bmin, bmax);

    const NavBuildSettings& s = settings;
    rcConfig base{};
    base.cs = s.cellSize;
    base.ch = s.cellHeight;
    base.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding favours clearance: height and radius go up, climb goes down. With cells 0.2 m high,
    // a height of 1.9 m becomes 10 cells and a climb of 0.5 m becomes 2; with cells 0.3 m wide, a
    // radius of 0.5 m becomes 2. Recast wants a walkable height of at least 3.
    base.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    base.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    base.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // Zero leaves long contour edges unsplit.
    base.maxEdgeLen = std::max(0, static_cast<int>(s.edgeMaxLength / s.cellSize));
    base.maxSimplificationError = std::max(0.0f, s.edgeMaxError);
    // The setting is the side of a square in cells, while Recast wants an area: 8 becomes 64
    // cells.
    base.minRegionArea = static_cast<int>(std::max(0.0f, s.regionMinSize * s.regionMinSize));
    base.mergeRegionArea = static_cast<int>(std::max(0.0f, s.regionMergeSize * s.regionMergeSize));
    base.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // The border must be wider than the erosion, or the tile's own rim would be worn away as if a
    // wall stood there. A radius of 2 cells gives a border of 5.
    base.borderSize = base.walkableRadius + 3;
    base.bmin[1] = bmin[1];
    // Headroom above the highest triangle so the top surface still has clearance.
    base.bmax[1] = bmax[1] + static_cast<float>(base.walkableHeight) * s.cellHeight;
    // Recast keeps span heights in a small bit field and clamps what does not fit, which would
    // flatten the top of a tall level.
    if ((base.bmax[1] - base.bmin[1]) / s.cellHeight >= static_cast<float>(RC_SPAN_MAX_HEIGHT)) {
        LogBuildFailure("the level is too tall for a cell height of " + std::to_string(s.cellHeight) + " m");
        return nullptr;
    }

    int gridW = 0, gridH = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &gridW, &gridH);
    gridW = std::max(gridW, 1);
    gridH = std::max(gridH, 1);
    // A tile size of zero or less makes one tile that covers the whole grid. Otherwise a tile has
    // at least 16 cells: at 0.25 m per cell, 10 m gives 40 cells, while 3 m gives 12 and is raised
    // to 16.
    const int tileCells =
        s.tileSize > 0 ? std::max(16, static_cast<int>(s.tileSize / s.cellSize)) : std::max(gridW, gridH);
    // Rounded up, so that a last strip narrower than a tile still gets one: 100 cells in tiles of
    // 40 need (100 + 39) / 40 = 3.
    const long long tilesX = (gridW + tileCells - 1) / tileCells;
    const long long tilesZ = (gridH + tileCells - 1) / tileCells;
    if (tilesX * tilesZ > kMaxGridTiles || static_cast<long long>(tileCells + 2 * base.borderSize) > 32768) {
        LogBuildFailure("the level is too large for these settings; raise the tile or cell size");
        return nullptr;
    }
    base.tileSize = tileCells;
    base.width = tileCells + 2 * base.borderSize;
    base.height = tileCells + 2 * base.borderSize;

    // Area of each triangle: walkable if flagged and flat enough, otherwise it only blocks.
    std::vector<unsigned char> areas(triCount, RC_NULL_AREA);
    // The upward part of a unit normal is the cosine of the slope, so flatter triangles have
    // larger values. With a limit of 45 degrees (0.707), a ramp of 30 degrees (0.866) passes and
    // one of 60 (0.5) does not.
    const float walkableCos = std::cos(s.agentMaxSlope * math::kDeg2Rad);
    for (size_t t = 0; t < triCount; ++t) {
        if (!geometry.walkable.empty() && geometry.walkable[t] == 0) continue;
        const Vec3& a = geometry.vertices[geometry.indices[t * 3]];
        const Vec3& b = geometry.vertices[geometry.indices[t * 3 + 1]];
        const Vec3& c = geometry.vertices[geometry.indices[t * 3 + 2]];
        const Vec3 n = glm::cross(b - a, c - a);
        // Zero for a triangle without area, which then stays unwalkable and is not divided by.
        const float len = glm::length(n);
        // Only the front of a floor is walkable, so the undersides of solid objects never become floors.
        if (len > 0 && n.y / len > walkableCos) areas[t] = RC_WALKABLE_AREA;
    }

    BuildInput in;
    in.verts = verts;
    in.vertCount = vertCount;
    in.indices = geometry.indices.data();
    in.areas = areas.data();
    in.base = base;
    in.tileWorld = static_cast<float>(tileCells) * s.cellSize;
    rcVcopy(in.origin, bmin);
    // Recast takes either 0, which turns off the height samples inside polygons, or a spacing of
    // at least 0.9 cells.
    in.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
    in.detailSampleMaxError = s.cellHeight * std::max(0.0f, s.detailSampleMaxError);
    in.partition = s.partition;

    // Bin triangles into the tiles their footprint (plus the tile border) overlaps.
    std::vector<std::pair<long long, int>> binned;
    binned.reserve(triCount);
    // Has to equal the pad in BuildTile, or a tile would miss geometry in its border. With tiles
    // of 10 m and a pad of 1 m, a triangle from x = 10.5 to 12 reaches back to 9.5 and goes into
    // tiles 0 and 1.
    const float pad = static_cast<float>(base.borderSize) * s.cellSize;
    for (size_t t = 0; t < triCount; ++t) {
        const Vec3& a = geometry.vertices[geometry.indices[t * 3]];
        const Vec3& b = geometry.vertices[geometry.indices[t * 3 + 1]];
        const Vec3& c = geometry.vertices[geometry.indices[t * 3 + 2]];
        const float minX = std::min({a.x, b.x, c.x}) - pad - bmin[0];
        const float maxX = std::max({a.x, b.x, c.x}) + pad - bmin[0];
        const float minZ = std::min({a.z, b.z, c.z}) - pad - bmin[2];
        const float maxZ = std::max({a.z, b.z, c.z}) + pad - bmin[2];
        // The pad carries triangles at the level's edge past the grid; tile -1 is clamped to 0 and
        // one past the end to the last.
        const long long x0 =
            std::clamp<long long>(static_cast<long long>(std::floor(minX / in.tileWorld)), 0, tilesX - 1);
        const long long x1 =
            std::clamp<long long>(static_cast<long long>(std::floor(maxX / in.tileWorld)), 0, tilesX - 1);
        const long long z0 =
            std::clamp<long long>(static_cast<long long>(std::floor(minZ / in.tileWorld)), 0, tilesZ - 1);
        const long long z1 =
            std::clamp<long long>(static_cast<long long>(std::floor(maxZ / in.tileWorld)), 0, tilesZ - 1);
        // Tiles are numbered row by row: x = 2, z = 1 in a grid 3 wide is number 5, which the job
        // loop takes apart again as 5 % 3 = 2 and 5 / 3 = 1.
        for (long long z = z0; z <= z1; ++z)
            for (long long x = x0; x <= x1; ++x) binned.emplace_back(z * tilesX + x, static_cast<int>(t));
    }
    // Brings each tile's triangles together, in ascending order, and puts the jobs in tile order,
    // whatever the threads do later.
    std::sort(binned.begin(), binned.end());
    std::vector<TileJob> jobs;
    // The inner loop moves i past the whole run of one tile, so there is no increment here. Tiles
    // that no triangle reaches get no job.
    for (size_t i = 0; i < binned.size();) {
        TileJob job;
        const long long tile = binned[i].first;
        job.tx = static_cast<int>(tile % tilesX);
        job.ty = static_cast<int>(tile / tilesX);
        for (; i < binned.size() && binned[i].first == tile; ++i) job.triangles.push_back(binned[i].second);
        jobs.push_back(std::move(job));
    }
    binned.clear();
    binned.shrink_to_fit();

    // Tiles are independent: build them in parallel, add them to the mesh in order afterwards.
    int threads = s.buildThreads > 0 ? s.buildThreads : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may answer 0, which becomes 1; more threads than jobs would have
    // nothing to do.
    threads = std::clamp(threads, 1, std::max(1, static_cast<int>(jobs.size())));
    // The calling thread works too, with the last context.
    std::vector<BuildContext> contexts(static_cast<size_t>(threads));
    std::atomic<size_t> nextJob{0};
    // The atomic counter gives each job to exactly one worker, and whoever draws a number past the
    // end stops. A slow tile therefore holds up only the worker that drew it.
    auto worker = [&](int w) {
        for (size_t j = nextJob++; j < jobs.size(); j = nextJob++) BuildTile(in, jobs[j], contexts[w]);
    };
    std::vector<std::thread> pool;
    // Reserved beforehand, so that growing the pool cannot throw while threads are running:
    // destroying a thread that was not joined ends the program.
    pool.reserve(static_cast<size_t>(threads - 1));
    for (int w = 0; w < threads - 1; ++w) {
        try {
            pool.emplace_back(worker, w);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the rest is built here
        }
    }
    worker(threads - 1);
    // Jobs and contexts may be read without a lock only after these joins.
    for (std::thread& t : pool) t.join();
    for (const BuildContext& ctx : contexts) {
        for (const auto& [category, text] : ctx.messages) {
            if (category == RC_LOG_ERROR)
                LogError("NavMesh: Recast: " + text);
            else
                LogWarning("NavMesh: Recast: " + text);
        }
    }

    // Releases the tiles that the mesh has not taken. dtFree ignores null, so empty tiles and
    // those already handed over are passed over.
    auto freeTiles = [&jobs]() {
        for (TileJob& job : jobs) {
            dtFree(job.data);
            job.data = nullptr;
        }
    };
    int usedTiles = 0, maxPolys = 0;
    for (const TileJob& job : jobs) {
        if (!job.error.empty()) {
            freeTiles();
            LogBuildFailure("tile " + std::to_string(job.tx) + "," + std::to_string(job.ty) + ": " +
                            job.error);
            return nullptr;
        }
        if (job.data) {
            ++usedTiles;
            maxPolys = std::max(maxPolys, job.polyCount);
        }
    }
    // No job holds data at this point, so there is nothing to free.
    if (usedTiles == 0) {
        LogBuildFailure(
            "no walkable surface (floors face up when wound clockwise seen from above; check the slope, "
            "climb and agent size against the geometry)");
        return nullptr;
    }
    // Both numbers have to fit the handle's shared bits. 300 tiles round up to 512 (9 bits) and
    // 1000 polygons to 1024 (10 bits), 19 in all; 5000 tiles (13 bits) with the same polygons need
    // 23 and are refused.
    const int tileBits = Log2(NextPow2(usedTiles));
    const int polyBits = Log2(NextPow2(maxPolys));
    if (tileBits + polyBits > kRefIndexBits) {
        freeTiles();
        LogBuildFailure("too many tiles (" + std::to_string(usedTiles) + ") or polygons per tile (" +
                        std::to_string(maxPolys) + "); change the tile size");
        return nullptr;
    }

    auto nav = std::unique_ptr<NavMesh>(new NavMesh());
    nav->impl_->mesh = dtAllocNavMesh();
    nav->impl_->query = dtAllocNavMeshQuery();
    dtNavMeshParams params{};
    rcVcopy(params.orig, bmin);
    params.tileWidth = in.tileWorld;
    params.tileHeight = in.tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    // The destructor of nav frees the mesh and the query, but tiles not yet added still belong to
    // the jobs.
    if (!nav->impl_->mesh || !nav->impl_->query || dtStatusFailed(nav->impl_->mesh->init(&params))) {
        freeTiles();
        LogBuildFailure("could not set up the Detour mesh");
        return nullptr;
    }
    for (TileJob& job : jobs) {
        if (!job.data) continue;
        // With DT_TILE_FREE_DATA the mesh frees the data once the tile is added; a refused tile
        // remains the caller's to free.
        dtStatus status = nav->impl_->mesh->addTile(job.data, job.dataSize, DT_TILE_FREE_DATA, 0, nullptr);
        if (dtStatusFailed(status)) {
            dtFree(job.data);
            // Cleared so that freeTiles does not free the same block again.
            job.data = nullptr;
            freeTiles();
            LogBuildFailure("Detour refused tile " + std::to_string(job.tx) + "," + std::to_string(job.ty));
            return nullptr;
        }
        job.data = nullptr;  // the mesh owns it now
    }
    // By now the mesh owns every tile, so dropping nav is all the cleanup a failure needs.
    if (dtStatusFailed(nav->impl_->query->init(nav->impl_->mesh, kQueryNodes))) {
        LogBuildFailure("could not set up the Detour query");
        return nullptr;
    }
    nav->settings_ = settings;
    nav->boundsMin_ = Vec3(bmin[0], bmin[1], bmin[2]);
    nav->boundsMax_ = Vec3(bmax[0], bmax[1], bmax[2]);
    nav->id_ = nextMeshId++;
    return nav;
}

// Const, yet FindNearestPoly overwrites the search it remembers and the query has working state of
// its own, so two threads must not ask the same mesh at once.
std::optional<Vec3> NavMesh::NearestPoint(Vec3 point, Vec3 halfExtents) const {
    if (!Finite(point) || !Finite(halfExtents)) return std::nullopt;
    const Vec3 ext = glm::abs(halfExtents);
    dtPolyRef ref = 0;
    float nearest[3];
    // A search can succeed and still find no polygon in the box; ref is then 0 and nearest was not
    // written.
    if (dtStatusFailed(impl_->FindNearestPoly(&point.x, &ext.x, &ref, nearest)) || !ref) return std::nullopt;
    return Vec3(nearest[0], nearest[1], nearest[2]);
}

bool NavMesh::IsOnMesh(Vec3 point, float horizontal, float vertical) const {
    horizontal = std::abs(horizontal);
    vertical = std::abs(vertical);
    std::optional<Vec3> nearest = NearestPoint(point, Vec3(horizontal, vertical, horizontal));
    if (!nearest) return false;
    // The search box is square; the sideways tolerance is a circle.
    const Vec3 d = *nearest - point;
    // The small margins absorb float rounding. With a tolerance of 0.5, a nearest point 0.4 away
    // in both x and z lies inside the search box, but 0.32 exceeds 0.25, so the answer is no.
    return d.x * d.x + d.z * d.z <= horizontal * horizontal + 1e-6f && std::abs(d.y) <= vertical + 1e-4f;
}

// Snaps both ends to the mesh, finds a corridor of polygons between them and pulls it tight into
// corners. Each early return gives back a path without corners.
NavPath NavMesh::FindPath(Vec3 start, Vec3 end, Vec3 searchExtents) const {
    NavPath path;
    if (!Finite(start) || !Finite(end) || !Finite(searchExtents)) return path;
    const Vec3 ext = glm::abs(searchExtents);
    dtNavMeshQuery& q = *impl_->query;
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    // Asks the query directly, which leaves the search remembered in Impl as it was. The statuses
    // can be ignored, because a failed search leaves its reference at 0.
    q.findNearestPoly(&start.x, &ext.x, &impl_->filter, &startRef, startPt);
    q.findNearestPoly(&end.x, &ext.x, &impl_->filter, &endRef, endPt);
    if (!startRef || !endRef) return path;

    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int polyCount = 0;
    dtStatus status =
        q.findPath(startRef, endRef, startPt, endPt, &impl_->filter, polys.data(), &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) return path;
    // When the end cannot be reached, Detour returns the corridor to the closest polygon it got
    // to, so the last polygon differs from the wanted one.
    const bool partial = polys[polyCount - 1] != endRef;
    // Brings the end back onto the last polygon reached, as the corners must stay inside the
    // corridor.
    if (partial) q.closestPointOnPoly(polys[polyCount - 1], endPt, endPt, nullptr);

    std::vector<float> corners(kMaxCorners * 3);
    int cornerCount = 0;
    status = q.findStraightPath(startPt, endPt, polys.data(), polyCount, corners.data(), nullptr, nullptr,
                                &cornerCount, kMaxCorners);
    if (dtStatusFailed(status) || cornerCount == 0) return path;
    path.corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i)
        path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return path;
}

// Plans the whole path to learn its next corner. FindPath sets a status only after filling in at
// least one corner; when start and end snap to the same spot there is just that one, and it is
// returned.
std::optional<Vec3> NavMesh::NextCorner(Vec3 start, Vec3 end, Vec3 searchExtents) const {
    NavPath path = FindPath(start, end, searchExtents);
    if (path.status == NavPathStatus::Invalid) return std::nullopt;
    // corners[0] is the snapped start; the next one is where to head.
    return path.corners.size() > 1 ? path.corners[1] : path.corners.front();
}

// getMaxTiles counts slots, which Build rounds up to a power of two, so slots without a header are
// skipped: 5 tiles sit in 8 slots.
int NavMesh::TileCount() const {
    int count = 0;
    const dtNavMesh* mesh = impl_->mesh;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile && tile->header) ++count;
    }
    return count;
}

int NavMesh::PolygonCount() const {
    int count = 0;
    const dtNavMesh* mesh = impl_->mesh;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile && tile->header) count += tile->header->polyCount;
    }
    return count;
}

}  // namespace platform

namespace platform {

namespace {

constexpr uint32_t kSaveMagic = 0x5641564E;  // "NVAV"
// Has to change whenever the bytes written by Save change, including the fields of
// NavBuildSettings, which are stored raw. Load refuses any other version, and SaveKeySeed changes
// along with it.
constexpr uint32_t kSaveVersion = 1;

using nav_detail::Fnv;

// Appends the value's bytes as they lie in memory, so T must be plain data without pointers, and
// the result depends on the platform's layout and byte order.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

// Hands out values in the order Save wrote them. The position never passes the end, so the
// subtraction in Get cannot wrap, and a read that does not fit changes nothing.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    template <typename T>
    bool Get(T& v) {
        if (bytes.size() - at < sizeof(T)) return false;
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t Align4(size_t v) {
    return (v + 3) & ~size_t(3);
}

// The size Detour expects for a tile with these counts (the layout of dtNavMesh::addTile).
size_t TileDataSize(const dtMeshHeader& h) {
    // Negative counts must be ruled out before the call, since the casts to size_t would make them
    // huge.
    const size_t header = Align4(sizeof(dtMeshHeader));
    return header + Align4(sizeof(float) * 3 * size_t(h.vertCount)) +
           Align4(sizeof(dtPoly) * size_t(h.polyCount)) + Align4(sizeof(dtLink) * size_t(h.maxLinkCount)) +
           Align4(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
           Align4(sizeof(float) * 3 * size_t(h.detailVertCount)) +
           Align4(sizeof(unsigned char) * 4 * size_t(h.detailTriCount)) +
           Align4(sizeof(dtBVNode) * size_t(h.bvNodeCount)) +
           Align4(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
}

void LogLoadFailure(const std::string& why) {
    LogWarning("NavMesh: saved mesh not used: " + why);
}

}  // namespace

// The key this build has always filed its saved meshes under starts from the form's version.
uint64_t nav_detail::SaveKeySeed() {
    return Fnv(&kSaveVersion, sizeof kSaveVersion);
}

// Writes magic, version, Detour's parameters, settings, bounds, the tile count, each tile as its
// size and bytes, and last a hash of everything before it. Load reads in this same order, so the
// two must change together. Without a Detour mesh the result is empty.
std::vector<uint8_t> NavMesh::Save() const {
    std::vector<uint8_t> out;
    const dtNavMesh* mesh = impl_->mesh;
    if (!mesh) return out;
    Put(out, kSaveMagic);
    Put(out, kSaveVersion);
    Put(out, *mesh->getParams());
    Put(out, settings_);
    Put(out, boundsMin_);
    Put(out, boundsMax_);
    // The count stands before the tiles, hence two passes; both must skip by the same test or Load
    // would lose its place.
    uint32_t tiles = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (t && t->header && t->dataSize > 0) ++tiles;
    }
    Put(out, tiles);
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (!t || !t->header || t->dataSize <= 0) continue;
        Put(out, static_cast<uint32_t>(t->dataSize));
        // The links between polygons in these bytes need no care, because addTile builds them
        // afresh on loading.
        out.insert(out.end(), t->data, t->data + t->dataSize);
    }
    // The hash is worked out before Put appends it, so it covers all but itself.
    Put(out, Fnv(out.data(), out.size()));
    return out;
}

// Checks from the outside in: checksum, magic and version, header, then tile by tile. Whatever
// fails, the caller gets null and nav's destructor frees what was already added.
std::unique_ptr<NavMesh> NavMesh::Load(std::span<const uint8_t> bytes) {
    // Also keeps the subtraction for the body's length from wrapping.
    if (bytes.size() < sizeof(uint64_t)) {
        LogLoadFailure("too short");
        return nullptr;
    }
    const size_t body = bytes.size() - sizeof(uint64_t);
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + body, sizeof sum);
    if (sum != Fnv(bytes.data(), body)) {
        LogLoadFailure("checksum does not match");
        return nullptr;
    }
    Reader r{bytes.first(body)};
    uint32_t magic = 0, version = 0, tiles = 0;
    dtNavMeshParams params{};
    NavBuildSettings settings;
    Vec3 lo{0.0f}, hi{0.0f};
    if (!r.Get(magic) || !r.Get(version) || magic != kSaveMagic || version != kSaveVersion) {
        LogLoadFailure("not a saved mesh of this version");
        return nullptr;
    }
    // Evaluation stops at the first short read, so the counts are compared only once they have
    // been read. A mesh cannot hold more tiles than it has slots.
    if (!r.Get(params) || !r.Get(settings) || !r.Get(lo) || !r.Get(hi) || !r.Get(tiles) ||
        params.maxTiles <= 0 || tiles > static_cast<uint32_t>(params.maxTiles)) {
        LogLoadFailure("bad header");
        return nullptr;
    }
    auto nav = std::unique_ptr<NavMesh>(new NavMesh());
    nav->impl_->mesh = dtAllocNavMesh();
    nav->impl_->query = dtAllocNavMeshQuery();
    if (!nav->impl_->mesh || !nav->impl_->query || dtStatusFailed(nav->impl_->mesh->init(&params))) {
        LogLoadFailure("could not set up the Detour mesh");
        return nullptr;
    }
    for (uint32_t i = 0; i < tiles; ++i) {
        uint32_t size = 0;
        // The size has to cover at least the header that is copied out next, and must not exceed
        // the bytes that remain.
        if (!r.Get(size) || size < sizeof(dtMeshHeader) || r.bytes.size() - r.at < size) {
            LogLoadFailure("tile " + std::to_string(i) + " is cut short");
            return nullptr;
        }
        dtMeshHeader header;
        std::memcpy(&header, r.bytes.data() + r.at, sizeof header);
        // addTile finds each array in the block from these counts, without checking them against
        // the block's end, so they must add up to the stored size exactly. The sign tests come
        // first because TileDataSize relies on them.
        if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION ||
            header.vertCount < 0 || header.polyCount < 0 || header.maxLinkCount < 0 ||
            header.detailMeshCount < 0 || header.detailVertCount < 0 || header.detailTriCount < 0 ||
            header.bvNodeCount < 0 || header.offMeshConCount < 0 || TileDataSize(header) != size) {
            LogLoadFailure("tile " + std::to_string(i) + " does not add up");
            return nullptr;
        }
        // Allocated with dtAlloc because the mesh will release it with dtFree.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) {
            LogLoadFailure("out of memory");
            return nullptr;
        }
        std::memcpy(data, r.bytes.data() + r.at, size);
        r.at += size;
        if (dtStatusFailed(
                nav->impl_->mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            LogLoadFailure("Detour refused tile " + std::to_string(i));
            return nullptr;
        }
    }
    // Bytes left over after the last tile mean that the count and the contents disagree.
    if (r.at != r.bytes.size() || dtStatusFailed(nav->impl_->query->init(nav->impl_->mesh, kQueryNodes))) {
        LogLoadFailure("trailing bytes or no query");
        return nullptr;
    }
    nav->settings_ = settings;
    nav->boundsMin_ = lo;
    nav->boundsMax_ = hi;
    // The id is not part of the saved form; a fresh one keeps answers remembered for another mesh
    // from matching this one.
    nav->id_ = nextMeshId++;
    return nav;
}

}  // namespace platform
