#include "app/runtime.h"

#include <chrono>
#include <filesystem>

#include "platform/ads/ad_network_system.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/path/path_types.h"
#include "platform/store/data_dir.h"
#include "platform/store/settings_store.h"

namespace velmor {

using namespace platform;

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& reg = Registry::Global();
    RegisterPathTypes(reg);
}

std::string ContentRoot(const AppOptions& o) { return o.contentDir.empty() ? std::string(VELMOR_CONTENT_DIR) : o.contentDir; }

bool SetUpRuntime(const AppOptions& o, Engine& engine, std::string& error) {
    std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (!EnsureDataDir(dir)) {
        error = "cannot create the data folder " + dir;
        return false;
    }
    SetLogFile((std::filesystem::path(dir) / "velmor-offroad.log").string());
    SettingsStore::SetCurrent(SettingsStore::Open(SettingsPath(dir)));

    const uint64_t seed = o.seed ? *o.seed
                                 : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    Random::Seed(seed);
    Application::SetEditor(o.dev);
    if (o.memoryMb > 0) Application::OverrideSystemMemorySize(o.memoryMb);

    RegisterAllTypes();
    AdNetworkSystem::Install(engine);
    (void)engine;
    return true;
}

}  // namespace velmor
