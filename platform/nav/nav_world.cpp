/*
 * Holds the one current navigation mesh and a cache of saved meshes, so that building a level
 * again with the same input can load bytes instead. A build clears the current mesh, then tries
 * memory, then the folder, and only then builds from geometry. A fresh build is saved to both
 * before it becomes current. The slot and the cache are plain function statics without locks, so
 * callers must not use them from several threads at once.
 */
#include "platform/nav/nav_world.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace platform {

namespace {
std::unique_ptr<NavMesh>& CurrentSlot() {
    static std::unique_ptr<NavMesh> current;
    return current;
}
}  // namespace

const NavMesh* CurrentNavMesh() {
    return CurrentSlot().get();
}

namespace {

constexpr size_t kMemoryEntries = 8;

struct Cache {
    std::string folder;
    // Newest last; a few levels' worth.
    std::vector<std::pair<uint64_t, std::shared_ptr<const std::vector<uint8_t>>>> entries;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::string KeyText(uint64_t key) {
    // Sixteen hex digits and the terminating null: key 255 gives 00000000000000ff, so file names
    // all have the same length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(key));
    return buf;
}

std::filesystem::path CachePath(const Cache& c, uint64_t key) {
    return std::filesystem::path(c.folder) / ("navmesh-" + KeyText(key) + ".bin");
}

// Stores the bytes as the newest entry, dropping an older one under the same key first so a key
// appears once. A ninth entry pushes out the front one; lookups don't reorder, so age counts from
// storing, not from last use.
void Remember(Cache& c, uint64_t key, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    std::erase_if(c.entries, [key](const auto& e) { return e.first == key; });
    c.entries.emplace_back(key, std::move(bytes));
    if (c.entries.size() > kMemoryEntries) c.entries.erase(c.entries.begin());
}

std::shared_ptr<const std::vector<uint8_t>> FromMemory(Cache& c, uint64_t key) {
    for (auto& e : c.entries)
        if (e.first == key) return e.second;
    return nullptr;
}

std::shared_ptr<const std::vector<uint8_t>> FromDisk(const Cache& c, uint64_t key) {
    if (c.folder.empty()) return nullptr;
    std::ifstream in(CachePath(c, key), std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                        std::istreambuf_iterator<char>());
    return in.bad() ? nullptr : bytes;
}

void ToDisk(const Cache& c, uint64_t key, const std::vector<uint8_t>& bytes) {
    if (c.folder.empty()) return;
    std::error_code ec;
    // A failure here isn't checked on its own: the temporary file then can't be opened, and the
    // test after the write reports it.
    std::filesystem::create_directories(c.folder, ec);
    const std::filesystem::path final = CachePath(c, key);
    std::filesystem::path temp = final;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            LogWarning("NavMesh: could not save the mesh to " + temp.string());
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    // Readers only ever see a whole file.
    std::filesystem::rename(temp, final, ec);
    if (ec) {
        LogWarning("NavMesh: could not save the mesh to " + final.string() + ": " + ec.message());
        std::filesystem::remove(temp, ec);
    }
}

}  // namespace

bool BuildCurrentNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings) {
    // Cleared before anything can fail, so each early return leaves no mesh rather than the
    // previous level's.
    ClearCurrentNavMesh();
    if (geometry.Empty()) return false;
    Cache& cache = TheCache();
    const uint64_t key = geometry.Key(settings);
    bool fromDisk = false;
    auto saved = FromMemory(cache, key);
    if (!saved) {
        saved = FromDisk(cache, key);
        fromDisk = saved != nullptr;
    }
    if (saved) {
        if (std::unique_ptr<NavMesh> mesh = NavMesh::Load(*saved)) {
            // A memory hit is already listed; only bytes read from disk need adding.
            if (fromDisk) Remember(cache, key, saved);
            SetCurrentNavMesh(std::move(mesh));
            return true;
        }
        std::erase_if(cache.entries, [key](const auto& e) { return e.first == key; });  // built afresh below
    }
    std::unique_ptr<NavMesh> mesh = NavMesh::Build(geometry, settings);
    if (!mesh) return false;
    Log("NavMesh: built " + std::to_string(mesh->PolygonCount()) + " polygons in " +
        std::to_string(mesh->TileCount()) + " tiles from " + std::to_string(geometry.TriangleCount()) +
        " triangles");
    auto bytes = std::make_shared<const std::vector<uint8_t>>(mesh->Save());
    // Written before Remember, which takes over the pointer and leaves `bytes` null.
    ToDisk(cache, key, *bytes);
    Remember(cache, key, std::move(bytes));
    SetCurrentNavMesh(std::move(mesh));
    return true;
}

void SetNavMeshCacheFolder(std::string folder) {
    TheCache().folder = std::move(folder);
}

void ClearNavMeshCache() {
    TheCache().entries.clear();
}

void SetCurrentNavMesh(std::unique_ptr<NavMesh> mesh) {
    CurrentSlot() = std::move(mesh);
}

void ClearCurrentNavMesh() {
    CurrentSlot().reset();
}

}  // namespace platform
