// Settings store costs: a read served from memory and a set committed to the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/store/settings_store.h"

namespace {

// A scratch folder with a store of a few hundred keys, like a played-in save.
class StoreFolder {
public:
    StoreFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmor-store-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so tmpl holds the real folder name by the time it
        // is copied.
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        platform::SetLoggingEnabled(false);
        store_ = platform::SettingsStore::Open((dir_ / "settings.db").string());
        // Keys run from Level0Stars to Level299Stars with values cycling 0 to 3; the integer read
        // below uses key 150, whose value is 150 % 4 = 2.
        for (int i = 0; i < 300; ++i) store_->SetInt("Level" + std::to_string(i) + "Stars", i % 4);
        store_->SetFloat("MasterVolume", 0.8f);
        store_->SetString("PlayerName", "Driver");
    }
    ~StoreFolder() {
        // Members are destroyed only after this body ends, so without the reset the store would
        // still exist while its folder is deleted.
        store_.reset();
        // With ec passed in, a failed removal is reported there instead of being thrown out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    platform::SettingsStore& store() { return *store_; }
    // Checked before each timed loop, so a store that does not report itself persistent gives an
    // error, not a figure.
    bool ok() const { return store_ && store_->IsPersistent(); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<platform::SettingsStore> store_;
};

void BM_CachedReadInt(benchmark::State& state) {
    StoreFolder folder;
    if (!folder.ok()) return state.SkipWithError("store did not open");
    for (auto _ : state) benchmark::DoNotOptimize(folder.store().GetInt("Level150Stars"));
}
BENCHMARK(BM_CachedReadInt);

void BM_CachedReadFloat(benchmark::State& state) {
    StoreFolder folder;
    if (!folder.ok()) return state.SkipWithError("store did not open");
    for (auto _ : state) benchmark::DoNotOptimize(folder.store().GetFloat("MasterVolume"));
}
BENCHMARK(BM_CachedReadFloat);

void BM_CachedReadString(benchmark::State& state) {
    StoreFolder folder;
    if (!folder.ok()) return state.SkipWithError("store did not open");
    for (auto _ : state) benchmark::DoNotOptimize(folder.store().GetString("PlayerName"));
}
BENCHMARK(BM_CachedReadString);

// Each iteration changes the value, so every set is a real committed write.
void BM_CommittedWriteInt(benchmark::State& state) {
    StoreFolder folder;
    if (!folder.ok()) return state.SkipWithError("store did not open");
    int n = 0;
    for (auto _ : state) {
        if (!folder.store().SetInt("Gold", ++n)) return state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_CommittedWriteInt)->Unit(benchmark::kMicrosecond);

void BM_CommittedWriteString(benchmark::State& state) {
    StoreFolder folder;
    if (!folder.ok()) return state.SkipWithError("store did not open");
    std::string name = "Driver 0000000";
    int n = 0;
    for (auto _ : state) {
        // The digits start at index 7, after "Driver ". Adding 1000000 to a remainder below
        // 1000000 keeps them seven long, so the name's length never changes: n = 1 gives 1000001,
        // and n = 1000000 wraps to 1000000, which still differs from the 1999999 before it.
        name.replace(7, 7, std::to_string(1000000 + (++n % 1000000)));
        if (!folder.store().SetString("PlayerName", name)) return state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_CommittedWriteString)->Unit(benchmark::kMicrosecond);

}  // namespace
