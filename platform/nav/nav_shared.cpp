/*
 * Holds the groundwork for building and steering on a mesh: a check of build settings, a key that
 * identifies a build's inputs, and the search size for an agent. The key is one running hash,
 * passed from each block of bytes to the next, so the order of the blocks is part of the result.
 */
#include "platform/nav/nav_shared.h"

#include <algorithm>
#include <cmath>

#include "platform/nav/nav_steering.h"

namespace platform {
namespace nav_detail {

// Folds in one byte at a time, xor before multiply. Passing the last result as h continues the
// hash; a size of 0 returns h unchanged.
uint64_t Fnv(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Returns the message for the first setting that fails, or an empty string when all pass.
std::string ValidateSettings(const NavBuildSettings& s) {
    // NaN compares false with everything, so the range tests alone would let it through.
    auto bad = [](float v) { return !std::isfinite(v); };
    if (bad(s.cellSize) || s.cellSize <= 0) return "cell size must be above 0";
    if (bad(s.cellHeight) || s.cellHeight <= 0) return "cell height must be above 0";
    if (bad(s.agentRadius) || s.agentRadius < 0) return "agent radius must not be negative";
    if (bad(s.agentHeight) || s.agentHeight <= 0) return "agent height must be above 0";
    if (bad(s.agentMaxClimb) || s.agentMaxClimb < 0) return "agent climb must not be negative";
    if (bad(s.agentMaxSlope) || s.agentMaxSlope < 0 || s.agentMaxSlope >= 90)
        return "agent slope must lie in [0, 90) degrees";
    if (bad(s.tileSize)) return "tile size must be finite";
    if (bad(s.regionMinSize) || bad(s.regionMergeSize) || bad(s.edgeMaxLength) || bad(s.edgeMaxError) ||
        bad(s.detailSampleDistance) || bad(s.detailSampleMaxError))
        return "region, edge and detail settings must be finite";
    return {};
}

}  // namespace nav_detail

uint64_t NavGeometry::Key(const NavBuildSettings& settings) const {
    using nav_detail::Fnv;
    uint64_t h = nav_detail::SaveKeySeed();
    // Hashing the counts first keeps apart inputs whose arrays join into the same bytes but split
    // at different places.
    const uint64_t counts[3] = {vertices.size(), indices.size(), walkable.size()};
    h = Fnv(counts, sizeof counts, h);
    h = Fnv(vertices.data(), vertices.size() * sizeof(Vec3), h);
    h = Fnv(indices.data(), indices.size() * sizeof(uint32_t), h);
    h = Fnv(walkable.data(), walkable.size(), h);
    // buildThreads is not hashed, so changing only the thread count keeps the key.
    const float fields[] = {settings.cellSize,
                            settings.cellHeight,
                            settings.agentRadius,
                            settings.agentHeight,
                            settings.agentMaxClimb,
                            settings.agentMaxSlope,
                            settings.tileSize,
                            settings.regionMinSize,
                            settings.regionMergeSize,
                            settings.edgeMaxLength,
                            settings.edgeMaxError,
                            settings.detailSampleDistance,
                            settings.detailSampleMaxError,
                            static_cast<float>(static_cast<int>(settings.partition))};
    return Fnv(fields, sizeof fields, h);
}

Vec3 NavSteering::AgentExtents(const NavSteeringParams& params) {
    // A radius of 0.6 gives 1.2 sideways; 0.1 would give 0.2 and is raised to 0.5.
    const float side = std::max(2.0f * std::abs(params.radius), 0.5f);
    return Vec3(side, std::abs(params.height) + 1.0f, side);
}

}  // namespace platform
