// The browser build's navigation backend. Recast/Detour exist there only as a separate compiled
// module with a JavaScript interface (web/nav_bridge.js), so the mesh lives on that side and this
// file passes triangles in and positions out. The agent's path is the straightened corner list,
// planned again as the agent moves instead of a Detour polygon corridor.
#include <emscripten.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_shared.h"
#include "platform/nav/nav_steering.h"

// The agent's planned way: the corners of its straightened path, start first.
class dtPathCorridor {
public:
    std::vector<platform::Vec3> corners;
    // Plan starts this at 1, because corner 0 is where the agent stood, or at 0 when the path has
    // a single corner. Update only moves it forward and stops at the last corner, so it stays a
    // valid index while there is a path.
    size_t next = 1;  // the corner being headed for
};

namespace platform {

// clang-format off
EM_JS(int, velmor_nav_available, (), {
    return (Module.velmorNav && Module.velmorNav.ready()) ? 1 : 0;
});
// Returns a mesh handle above zero, or zero or less on failure. The module fills six floats at
// bounds and two ints at counts. walkable may be null, which means the caller gave no flags.
// Module.velmorNav is used unchecked here, so velmor_nav_available has to be asked first.
EM_JS(int, velmor_nav_build, (const float* verts, int vertCount, const unsigned* tris, int triCount,
                              const unsigned char* walkable, const float* settings, float* bounds,
                              int* counts), {
    return Module.velmorNav.build(verts, vertCount, tris, triCount, walkable, settings, bounds, counts);
});
EM_JS(void, velmor_nav_free, (int mesh), { Module.velmorNav.free(mesh); });
EM_JS(int, velmor_nav_saved_size, (int mesh), { return Module.velmorNav.savedSize(mesh); });
EM_JS(int, velmor_nav_save_to, (int mesh, unsigned char* out), { return Module.velmorNav.saveTo(mesh, out); });
// Does its own readiness check, since Load does not ask velmor_nav_available. With no module it
// gives 0, which Load takes as a refusal.
EM_JS(int, velmor_nav_load, (const unsigned char* bytes, int size), {
    return (Module.velmorNav && Module.velmorNav.ready()) ? Module.velmorNav.load(bytes, size) : 0;
});
EM_JS(int, velmor_nav_nearest, (int mesh, const float* point, const float* extents, float* out), {
    return Module.velmorNav.nearest(mesh, point, extents, out);
});
// Returns the number of corners written, three floats each and at most maxCorners. A status of 1
// is read by FindPath as a path that stops short of the end.
EM_JS(int, velmor_nav_path, (int mesh, const float* start, const float* end, const float* extents,
                             float* corners, int maxCorners, int* status), {
    return Module.velmorNav.path(mesh, start, end, extents, corners, maxCorners, status);
});
EM_JS(int, velmor_nav_move, (int mesh, const float* from, const float* to, const float* extents, float* out), {
    return Module.velmorNav.move(mesh, from, to, extents, out);
});
// clang-format on

namespace {

constexpr int kMaxCorners = 256;
// Half sizes of the box searched round a destination. It reaches 10 to each side and 20 up or
// down, so a target given well off the surface still snaps to it.
constexpr Vec3 kDestinationExtents{10.0f, 20.0f, 10.0f};
constexpr float kSameDestination = 1e-3f;
// Counted in the same unit as Update's dt. A smaller value follows changes sooner but asks the
// module for a full path more often.
constexpr float kTopologyPeriod = 0.5f;
constexpr float kCornerReached = 0.1f;

// Starts at 1 because a NavSteering without a path holds mesh id 0, which must match no mesh made
// here.
std::atomic<uint64_t> nextMeshId{1};

// The saved form: a header, the tile's Detour bytes, and a checksum of all before it. Not the
// desktop build's form (that one holds every tile of a tiled mesh).
constexpr uint32_t kSaveMagic = 0x4d4e5756;  // "VWNM"
// Raise this whenever the saved layout changes, NavBuildSettings included, as its raw bytes are
// part of the header. Load refuses other versions, and SaveKeySeed changes along with it.
constexpr uint32_t kSaveVersion = 1;

using nav_detail::Fnv;
using nav_detail::ValidateSettings;

// Appends the object's bytes as they lie in memory, so T has to be trivially copyable, and Get
// must read the same types in the same order.
template <typename T>
void Put(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Takes a value off the front of the span and shortens the span by its size. With too few bytes it
// returns false and leaves both arguments as they were.
template <typename T>
bool Get(std::span<const uint8_t>& in, T& v) {
    if (in.size() < sizeof v) return false;
    // Copied instead of read through a cast pointer, since the position in the buffer may not be
    // aligned for T.
    std::memcpy(&v, in.data(), sizeof v);
    in = in.subspan(sizeof v);
    return true;
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Leaves height out: from (0, 5, 0) to (3, 0, 4) is 5, whatever the two y values are.
float HorizontalDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

uint64_t nav_detail::SaveKeySeed() {
    return Fnv(&kSaveVersion, sizeof kSaveVersion, Fnv(&kSaveMagic, sizeof kSaveMagic));
}

// Owns one mesh on the module's side. A handle of 0 means none, so an Impl that was never given a
// mesh frees nothing. A copy would free the same handle twice, which is why it is held through a
// unique_ptr.
struct NavMesh::Impl {
    int handle = 0;
    int tiles = 0;
    int polygons = 0;
    ~Impl() {
        if (handle) velmor_nav_free(handle);
    }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

std::unique_ptr<NavMesh> NavMesh::Build(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                                        const NavBuildSettings& settings) {
    NavGeometry geometry;
    if (!geometry.Add(vertices, indices)) {
        LogError("NavMesh: build failed: bad triangle indices");
        return nullptr;
    }
    return Build(geometry, settings);
}

// Checks everything it can on this side before the call, because the module gets raw pointers and
// counts. Each failure is logged and gives null, and the handle is only taken over once the module
// has succeeded.
std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& geometry, const NavBuildSettings& settings) {
    auto fail = [](const std::string& why) {
        LogError("NavMesh: build failed: " + why);
        return nullptr;
    };
    if (std::string why = ValidateSettings(settings); !why.empty()) return fail(why);
    const size_t triCount = geometry.TriangleCount();
    if (triCount == 0 || geometry.indices.size() % 3 != 0)
        return fail(triCount == 0 ? "no triangles" : "index count is not a multiple of 3");
    if (!geometry.walkable.empty() && geometry.walkable.size() != triCount)
        return fail("walkable flags do not match the triangles");
    // Counts cross as int, and the vertices' floats must be countable in one too: 2147483647 / 3
    // allows 715827882 vertices.
    if (geometry.vertices.size() > static_cast<size_t>(INT32_MAX / 3) ||
        triCount > static_cast<size_t>(INT32_MAX))
        return fail("too many vertices or triangles");
    for (uint32_t i : geometry.indices)
        if (i >= geometry.vertices.size())
            return fail("triangle index " + std::to_string(i) + " is past the vertices");
    for (const Vec3& v : geometry.vertices)
        if (!Finite(v)) return fail("a vertex is not a finite number");
    if (!velmor_nav_available()) return fail("the page's navigation module is not loaded");

    const NavBuildSettings& s = settings;
    // The module gets these by position alone, so their order and number are a contract with its
    // side. The partition choice travels as a float holding its whole-number value.
    const float packed[14] = {s.cellSize,
                              s.cellHeight,
                              s.agentRadius,
                              s.agentHeight,
                              s.agentMaxClimb,
                              s.agentMaxSlope,
                              s.tileSize,
                              s.regionMinSize,
                              s.regionMergeSize,
                              s.edgeMaxLength,
                              s.edgeMaxError,
                              s.detailSampleDistance,
                              s.detailSampleMaxError,
                              static_cast<float>(static_cast<int>(s.partition))};
    float bounds[6] = {};
    int counts[2] = {};
    // Taking the address of vertices[0] relies on the checks above: there is at least one triangle
    // and its indices lie within the vertices, so the list is not empty.
    const int handle = velmor_nav_build(&geometry.vertices[0].x, static_cast<int>(geometry.vertices.size()),
                                        geometry.indices.data(), static_cast<int>(triCount),
                                        geometry.walkable.empty() ? nullptr : geometry.walkable.data(),
                                        packed, bounds, counts);
    if (handle <= 0) return fail("no walkable surface (or the navigation module refused the input)");
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    // From here Impl's destructor frees the handle. A return added between the build call and this
    // line would leak the mesh in the module.
    mesh->impl_->handle = handle;
    mesh->impl_->tiles = counts[0];
    mesh->impl_->polygons = counts[1];
    mesh->settings_ = settings;
    mesh->boundsMin_ = Vec3(bounds[0], bounds[1], bounds[2]);
    mesh->boundsMax_ = Vec3(bounds[3], bounds[4], bounds[5]);
    // Each built or loaded mesh gets a new id, which is how NavSteering::Update notices that its
    // path belongs to another mesh and plans again.
    mesh->id_ = nextMeshId++;
    return mesh;
}

std::optional<Vec3> NavMesh::NearestPoint(Vec3 point, Vec3 halfExtents) const {
    if (!Finite(point) || !Finite(halfExtents)) return std::nullopt;
    float out[3];
    if (!velmor_nav_nearest(impl_->handle, &point.x, &halfExtents.x, out)) return std::nullopt;
    return Vec3(out[0], out[1], out[2]);
}

// The search box has square corners, so the point found is measured again as a circle. With
// horizontal 1, a nearest point 0.8 away on both x and z is inside the box but about 1.13 away,
// and the answer is false.
bool NavMesh::IsOnMesh(Vec3 point, float horizontal, float vertical) const {
    const Vec3 ext(std::abs(horizontal), std::abs(vertical), std::abs(horizontal));
    std::optional<Vec3> p = NearestPoint(point, ext);
    return p && HorizontalDistance(*p, point) <= std::abs(horizontal) &&
           std::abs(p->y - point.y) <= std::abs(vertical);
}

// A path with no corners keeps NavPath's initial status, which callers test together with the
// empty list. The buffer holds 256 corners, or 768 floats, and the module is told that limit.
NavPath NavMesh::FindPath(Vec3 start, Vec3 end, Vec3 searchExtents) const {
    NavPath path;
    if (!Finite(start) || !Finite(end) || !Finite(searchExtents)) return path;
    std::vector<float> corners(kMaxCorners * 3);
    int status = 0;
    const int n = velmor_nav_path(impl_->handle, &start.x, &end.x, &searchExtents.x, corners.data(),
                                  kMaxCorners, &status);
    if (n <= 0) return path;
    path.status = status == 1 ? NavPathStatus::Partial : NavPathStatus::Complete;
    for (int i = 0; i < n; ++i)
        path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    return path;
}

// Corner 0 is the start itself, so the one to head for is corner 1. A path of a single corner
// gives that corner.
std::optional<Vec3> NavMesh::NextCorner(Vec3 start, Vec3 end, Vec3 searchExtents) const {
    NavPath p = FindPath(start, end, searchExtents);
    if (p.status == NavPathStatus::Invalid || p.corners.empty()) return std::nullopt;
    return p.corners.size() > 1 ? p.corners[1] : p.corners[0];
}

// Writes the fields in exactly the order Load reads them. An empty result means there was nothing
// to save or the module failed. The tile count is not stored, as this form holds one tile.
std::vector<uint8_t> NavMesh::Save() const {
    std::vector<uint8_t> out;
    const int size = impl_->handle ? velmor_nav_saved_size(impl_->handle) : 0;
    if (size <= 0) return out;
    Put(out, kSaveMagic);
    Put(out, kSaveVersion);
    Put(out, settings_);
    Put(out, boundsMin_);
    Put(out, boundsMax_);
    Put(out, impl_->polygons);
    Put(out, size);
    // Kept as an offset, not a pointer, because the resize may move the buffer.
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(size));
    if (velmor_nav_save_to(impl_->handle, out.data() + at) != size) return {};
    // The hash is worked out before Put appends it, so it covers all the bytes ahead of it and not
    // itself.
    Put(out, Fnv(out.data(), out.size()));
    return out;
}

// Goes from the outside in: length, checksum, magic and version, the other header fields, sizes,
// and last the module. Any failure gives null with a warning, so the caller can build the mesh
// instead.
std::unique_ptr<NavMesh> NavMesh::Load(std::span<const uint8_t> bytes) {
    auto fail = [](const char* why) {
        LogWarning(std::string("NavMesh: saved mesh not used: ") + why);
        return nullptr;
    };
    if (bytes.size() < sizeof(uint64_t)) return fail("too short");
    // The length check above keeps this from wrapping below zero. Of 100 bytes, the first 92 are
    // the body and the last 8 the checksum.
    const size_t body = bytes.size() - sizeof(uint64_t);
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + body, sizeof sum);
    if (sum != Fnv(bytes.data(), body)) return fail("checksum does not match");
    std::span<const uint8_t> in = bytes.first(body);
    uint32_t magic = 0, version = 0;
    NavBuildSettings settings;
    Vec3 lo{0.0f}, hi{0.0f};
    int polygons = 0, size = 0;
    if (!Get(in, magic) || !Get(in, version) || magic != kSaveMagic || version != kSaveVersion)
        return fail("not a saved mesh of this version");
    if (!Get(in, settings) || !Get(in, lo) || !Get(in, hi) || !Get(in, polygons) || !Get(in, size))
        return fail("header cut short");
    // By now the span holds only what follows the header, so the stored size must equal it
    // exactly. Testing for size <= 0 first keeps a negative size from turning into a huge one in
    // the cast.
    if (size <= 0 || static_cast<size_t>(size) != in.size() || polygons <= 0)
        return fail("sizes do not add up");
    const int handle = velmor_nav_load(in.data(), size);
    if (handle <= 0) return fail("the navigation module refused it");
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->impl_->handle = handle;
    mesh->impl_->tiles = 1;
    mesh->impl_->polygons = polygons;
    mesh->settings_ = settings;
    mesh->boundsMin_ = lo;
    mesh->boundsMax_ = hi;
    mesh->id_ = nextMeshId++;
    return mesh;
}

int NavMesh::TileCount() const {
    return impl_->tiles;
}
int NavMesh::PolygonCount() const {
    return impl_->polygons;
}

// --- NavSteering -------------------------------------------------------------------------------

NavSteering::NavSteering() : corridor_(std::make_unique<dtPathCorridor>()) {}
// Defined here, where dtPathCorridor is a complete type, because the unique_ptr's deletion needs
// that.
NavSteering::~NavSteering() = default;
NavSteering::NavSteering(NavSteering&&) noexcept = default;
NavSteering& NavSteering::operator=(NavSteering&&) noexcept = default;

// Clears only what steering reports. The path, its mesh id and the destination stay, so Update can
// call this each time before working out new values.
void NavSteering::ClearSteering() {
    arrived_ = false;
    steeringTarget_ = Vec3(0.0f);
    desiredVelocity_ = Vec3(0.0f);
    remainingDistance_ = 0;
}

void NavSteering::ResetPath() {
    hasPath_ = false;
    status_ = NavPathStatus::Invalid;
    meshId_ = 0;
    corridor_->corners.clear();
    ClearSteering();
}

// Cheap to call again with the same target: a path on this mesh to nearly the same destination is
// kept, and only a real change plans anew. Returns whether there is a path afterwards.
bool NavSteering::SetDestination(const NavMesh& mesh, Vec3 position, Vec3 destination,
                                 const NavSteeringParams& params) {
    if (!Finite(position) || !Finite(destination)) {
        ResetPath();
        return false;
    }
    // Compared with the destination as it was asked for, not with pathEnd_, which may lie
    // elsewhere after snapping or on a partial path.
    if (hasPath_ && meshId_ == mesh.id() && glm::length(destination - destination_) < kSameDestination)
        return true;
    return Plan(mesh, position, destination, params);
}

// Snaps both ends to the mesh, finds the path and only then replaces the old one. Any failure
// drops the old path too, so Update then gives no movement until SetDestination succeeds.
bool NavSteering::Plan(const NavMesh& mesh, Vec3 position, Vec3 destination,
                       const NavSteeringParams& params) {
    const Vec3 ext = AgentExtents(params);
    std::optional<Vec3> start = mesh.NearestPoint(position, ext);
    std::optional<Vec3> end = mesh.NearestPoint(destination, kDestinationExtents);
    if (!start || !end) {
        ResetPath();
        return false;
    }
    NavPath path = mesh.FindPath(*start, *end, ext);
    if (path.status == NavPathStatus::Invalid || path.corners.empty()) {
        ResetPath();
        return false;
    }
    corridor_->corners = std::move(path.corners);
    corridor_->next = corridor_->corners.size() > 1 ? 1 : 0;
    meshId_ = mesh.id();
    hasPath_ = true;
    status_ = path.status;
    destination_ = destination;
    pathEnd_ = corridor_->corners.back();
    topologyTimer_ = 0;
    ClearSteering();
    steeringTarget_ = pathEnd_;
    remainingDistance_ = glm::length(pathEnd_ - *start);
    return true;
}

// Replans if due, passes the corners already reached, then derives target, distance and velocity
// from the current position. It does not move the agent: the caller applies desiredVelocity_ and
// brings the new position next time.
void NavSteering::Update(const NavMesh& mesh, Vec3 position, const NavSteeringParams& params, float dt) {
    if (!hasPath_ || !Finite(position)) {
        ClearSteering();
        return;
    }
    topologyTimer_ += std::max(dt, 0.0f);
    // A rebuilt mesh, or time to look for a shorter way from where the agent now is.
    if (meshId_ != mesh.id() || topologyTimer_ >= kTopologyPeriod) {
        // Plan has already reset the path and the steering values when it fails, so there is
        // nothing left to clear.
        if (!Plan(mesh, position, destination_, params)) return;
    }
    std::vector<Vec3>& c = corridor_->corners;
    // Several close corners can be passed in one call. The last is never passed, which keeps the
    // index valid and leaves arrival to the test further down.
    while (corridor_->next + 1 < c.size() &&
           HorizontalDistance(position, c[corridor_->next]) < kCornerReached)
        ++corridor_->next;

    ClearSteering();
    const bool endInSight = corridor_->next + 1 >= c.size();
    // The leg to the next corner is measured flat, since the agent's origin may sit above the
    // surface. Later legs run from corner to corner at full length.
    float remaining = HorizontalDistance(position, c[corridor_->next]);
    for (size_t i = corridor_->next + 1; i < c.size(); ++i) remaining += glm::length(c[i] - c[i - 1]);
    remainingDistance_ = remaining;
    steeringTarget_ = c[corridor_->next];
    Vec3 dir = steeringTarget_ - position;
    dir.y = 0;
    const float stop = std::max(params.stoppingDistance, 0.0f);
    const float dirLength = glm::length(dir);
    // Arrival counts only on the last leg, so a stopping distance longer than an earlier leg does
    // not end the walk at a bend. Returning here also keeps dirLength above zero for the division
    // below.
    if ((endInSight && remaining <= stop + 1e-3f) || dirLength < 1e-4f) {
        arrived_ = endInSight;
        return;
    }
    float speed = std::max(params.speed, 0.0f);
    // The square root of 2 * acceleration * distance is the highest speed that can still be braked
    // to zero in that distance: with acceleration 8 and 1 unit left it is 4. The return above
    // ensures that remaining exceeds stop, so the root is of no negative number.
    if (params.autoBraking && endInSight)
        speed = std::min(speed, std::sqrt(2.0f * std::max(params.acceleration, 0.0f) * (remaining - stop)));
    desiredVelocity_ = dir / dirLength * speed;
}

bool NavSteering::StandsOnCorridor(const NavMesh&, Vec3, const NavSteeringParams&) const {
    return false;  // the module's corridor is not looked into: the mesh is always asked
}

// Returns the starting point when the input is not finite or the module finds no move, so the
// agent stays put. It leaves the planned path alone; progress along the corners is noticed by
// Update from the position it is given.
Vec3 NavSteering::MoveAlongSurface(const NavMesh& mesh, Vec3 from, Vec3 to, const NavSteeringParams& params) {
    if (!Finite(from) || !Finite(to)) return from;
    const Vec3 ext = AgentExtents(params);
    float out[3];
    if (!velmor_nav_move(mesh.impl_->handle, &from.x, &to.x, &ext.x, out)) return from;
    return Vec3(out[0], out[1], out[2]);
}

}  // namespace platform
