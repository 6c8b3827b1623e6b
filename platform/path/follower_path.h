// FollowerPath: a closed smooth path (Catmull-Rom) through ordered waypoint nodes. The
// waypoints are the `waypoints` list, or the node's children in order when the list is empty.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"

namespace platform {

class FollowerPath : public Behaviour {
public:
    std::vector<Ref<Node>> waypoints;
    bool closed = true;
    int samplesPerSegment = 16;
    static constexpr int kMaxSamplesPerSegment = 1024;  // what content may ask for
    static constexpr int kMaxSamples = 1 << 20;         // of the whole path

    int waypointCount() const;
    Vec3 WaypointPosition(int index) const;  // wraps the index
    float length() const;
    // Changes whenever the path is made again from its waypoints (never the same on two paths):
    // while it stands, the same distance gives the same answers.
    uint64_t shapeVersion() const;
    // The point and the unit direction at a distance along the path (wrapping when closed).
    Vec3 PointAt(float distance) const;
    Vec3 TangentAt(float distance) const;
    // PointAt and TangentAt of one distance together (the same values): the samples round the
    // point are found once for all three lookups. `near` (optional) is a sample index to start
    // the search from, and is given the one found: a follower's last answer is a good start.
    void PoseAt(float distance, Vec3& point, Vec3& tangent, size_t* near = nullptr) const;
    float DistanceOfWaypoint(int index) const;
    // Index of the last waypoint at or before this distance.
    // `hint`: a waypoint index it is likely to be (or be just before); any value gives the same.
    int WaypointBefore(float distance, int hint = -1) const;
    // A follower's move in one look at the waypoints: `distance` goes on by `by` (round a closed
    // path when `loop`; otherwise up to the end, where `ended` is set), then `waypoint` becomes
    // the last waypoint at or before it (looked for first where it was). False, changing nothing,
    // on a path of no length. The same as length, WrapDistance and WaypointBefore one by one.
    bool Advance(float& distance, float by, bool loop, int& waypoint, bool& ended) const;
    // Distance along the path of the point closest to `p`.
    float ClosestDistance(Vec3 p) const;
    float WrapDistance(float distance) const;

private:
    struct Sample {
        float distance;
        Vec3 point;
    };
    // A run of consecutive samples and a sphere holding them (so every segment between them):
    // the closest-point search skips runs that cannot hold the nearest segment. Runs of
    // kBlockSegments are split into parts of kPartSegments, skipped the same way inside a run.
    struct Block {
        size_t first, last;  // sample indexes; segments first..last-1 end at `last`
        Vec3 centre;
        float radius;
        size_t partFirst = 0, partEnd = 0;  // a run's parts in parts_
    };
    static constexpr size_t kBlockSegments = 64;
    static constexpr size_t kPartSegments = 8;
    friend struct FollowerPathProbe;  // tests: the closest point by a scan of every segment
    void Rebuild() const;
    void Refresh(uint64_t frame) const;  // Rebuild's look at the waypoints, once a frame
    // The parts of WrapDistance and PointAt after Rebuild. SampleAt: the first sample not before a
    // wrapped distance (the sample count when none), as a search of all of them finds it, looked
    // for from `hint` outward. Between: the point at that distance on the segment ending there.
    float Wrapped(float distance) const;
    size_t SampleAt(float distance, size_t hint) const;
    size_t SampleSearch(float distance, size_t from) const;  // SampleAt's search beyond a few samples
    Vec3 Between(size_t sample, float distance) const;
    int WaypointBuilt(float distance, int hint) const;
    float TangentStep() const { return std::max(0.05f, length_ * 0.001f); }
    void BuildBlocks() const;
    Vec3 Spline(int segment, float t) const;
    std::vector<Node*> Points() const;
    bool SameWaypoints() const;
    mutable std::vector<Sample> samples_;
    mutable std::vector<Block> blocks_;
    mutable std::vector<Block> parts_;
    mutable std::vector<float> blockBounds_;  // ClosestDistance's scratch: each run's least distance
    mutable std::vector<float> waypointDistances_;
    mutable std::vector<Vec3> cachedPoints_;
    // What cachedPoints_ were read from, and when: the `waypoints` list node by node, or the
    // node's children as a whole (their parent's pose and children versions).
    mutable std::vector<Node*> waypointNodes_;
    mutable std::vector<uint64_t> waypointVersions_;
    mutable bool fromChildren_ = false;
    mutable uint64_t parentVersion_ = 0;
    mutable uint64_t childrenVersion_ = 0;
    mutable float length_ = 0;
    mutable uint64_t checkedFrame_ = ~0ull;
    mutable uint64_t shape_ = 0;
};

}  // namespace platform
