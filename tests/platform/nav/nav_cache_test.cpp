// Saved and cached navigation meshes: a saved mesh loads back answering queries as the built one
// does, damaged bytes are refused, and a level's mesh is built once and then taken from memory or
// from the cache folder, keyed by its geometry and settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "nav_fixtures.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "support/temp_dir.h"

using namespace navtest;
using namespace platform;

namespace {

TEST(SavedNavMesh, LoadsBackWithTheSameAnswers) {
    auto built = NavMesh::Build(WallWithGap(), QuickSettings());
    ASSERT_TRUE(built);
    const std::vector<uint8_t> bytes = built->Save();
    auto loaded = NavMesh::Load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->TileCount(), built->TileCount());
    EXPECT_EQ(loaded->PolygonCount(), built->PolygonCount());
    EXPECT_EQ(loaded->boundsMin(), built->boundsMin());
    EXPECT_EQ(loaded->boundsMax(), built->boundsMax());
    EXPECT_EQ(loaded->settings().cellSize, QuickSettings().cellSize);
    EXPECT_NE(loaded->id(), built->id());
    // Round the wall through the gap, corner for corner.
    const NavPath a = built->FindPath(Vec3(-10, 0, -8), Vec3(-10, 0, 8));
    const NavPath b = loaded->FindPath(Vec3(-10, 0, -8), Vec3(-10, 0, 8));
    ASSERT_EQ(a.status, NavPathStatus::Complete);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.corners, a.corners);
    EXPECT_EQ(loaded->Save(), bytes);
}

struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

class DamagedNavMesh : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedNavMesh, IsRefusedWithAWarning) {
    auto built = NavMesh::Build(TwoIslands(), QuickSettings());
    ASSERT_TRUE(built);
    std::vector<uint8_t> bytes = built->Save();
    GetParam().apply(bytes);
    LogCapture log;
    EXPECT_EQ(NavMesh::Load(bytes), nullptr);
    EXPECT_TRUE(log.Contains("saved mesh not used"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedNavMesh,
    ::testing::Values(Damage{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
                      Damage{"CutShort", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
                      Damage{"FlippedByte", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x40; }},
                      Damage{"ExtraByte", [](std::vector<uint8_t>& b) { b.push_back(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

class NavMeshCache : public ::testing::Test {
protected:
    // One fresh folder per test: the tests, and whole suites, may run side by side.
    testsupport::TempDir scratch{"velmor-navcache"};
    std::filesystem::path folder = scratch.path();
    void SetUp() override {
        ASSERT_FALSE(folder.empty());
        std::filesystem::remove_all(folder);
        ClearNavMeshCache();
        SetNavMeshCacheFolder(folder.string());
    }
    void TearDown() override {
        SetNavMeshCacheFolder("");
        ClearNavMeshCache();
        ClearCurrentNavMesh();
        std::filesystem::remove_all(folder);
    }
    // Builds the current mesh; true when it was built rather than taken from a cache.
    static bool BuiltAfresh(const NavGeometry& g, const NavBuildSettings& s = QuickSettings()) {
        LogCapture log;
        EXPECT_TRUE(BuildCurrentNavMesh(g, s));
        EXPECT_NE(CurrentNavMesh(), nullptr);
        return log.Contains("NavMesh: built");
    }
    size_t Files() const {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

TEST_F(NavMeshCache, BuildsALevelOnceThenFromMemoryOrTheFolder) {
    EXPECT_TRUE(BuiltAfresh(WallWithGap()));
    EXPECT_EQ(Files(), 1u);
    const int polygons = CurrentNavMesh()->PolygonCount();
    EXPECT_FALSE(BuiltAfresh(WallWithGap()));  // memory
    EXPECT_EQ(CurrentNavMesh()->PolygonCount(), polygons);
    ClearNavMeshCache();                       // as after a restart
    EXPECT_FALSE(BuiltAfresh(WallWithGap()));  // the folder
    EXPECT_EQ(CurrentNavMesh()->PolygonCount(), polygons);
    // Other geometry or other settings are other meshes.
    EXPECT_TRUE(BuiltAfresh(TwoIslands()));
    NavBuildSettings wider = QuickSettings();
    wider.agentRadius = 1.0f;
    EXPECT_TRUE(BuiltAfresh(WallWithGap(), wider));
    EXPECT_EQ(Files(), 3u);
}

TEST_F(NavMeshCache, ADamagedFileIsBuiltAgainAndReplaced) {
    ASSERT_TRUE(BuiltAfresh(TwoIslands()));
    ClearNavMeshCache();
    ASSERT_EQ(Files(), 1u);
    const auto file = std::filesystem::directory_iterator(folder)->path();
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
    LogCapture log;
    EXPECT_TRUE(BuiltAfresh(TwoIslands()));
    EXPECT_TRUE(log.Contains("saved mesh not used"));
    ClearNavMeshCache();
    EXPECT_FALSE(BuiltAfresh(TwoIslands()));  // the rebuilt mesh was saved over it
}

TEST_F(NavMeshCache, WorksWithoutAFolder) {
    SetNavMeshCacheFolder("");
    EXPECT_TRUE(BuiltAfresh(TwoIslands()));
    EXPECT_FALSE(BuiltAfresh(TwoIslands()));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
