#include "app/runtime.h"

#include <chrono>
#include <filesystem>

#include "ads/AdsTypes.h"
#include "ads/PkgManager.h"
#include "app/autoplay.h"
#include "audio/AudioTypes.h"
#include "frontend/FrontendTypes.h"
#include "frontend/MyLoading.h"
#include "opponents/AICarController.h"
#include "opponents/OpponentTypes.h"
#include "parking/ParkingGameManager.h"
#include "parking/ParkingTypes.h"
#include "platform/ads/ad_network_system.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_types.h"
#include "platform/content/content.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_types.h"
#include "platform/nav/scene_nav_builder.h"
#include "platform/path/path_types.h"
#include "platform/physics/physics_types.h"
#include "platform/render/material_library.h"
#include "platform/render/render_types.h"
#include "platform/render/texture_library.h"
#include "platform/store/data_dir.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_types.h"
#include "platform/vehicle/vehicle_types.h"
#include "race/RaceTypes.h"
#include "results/ResultsTypes.h"
#include "state/FrontEnd.h"
#include "state/MyGlobalValues.h"
#include "state/ProductSettings.h"
#include "state/StateTypes.h"
#include "tools/ToolsTypes.h"

namespace velmor {

using namespace platform;

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& reg = Registry::Global();
    RegisterPathTypes(reg);
    RegisterUiTypes(reg);
    RegisterRenderTypes(reg);
    RegisterAudioTypes(reg);
    RegisterPhysicsTypes(reg);
    RegisterVehicleTypes(reg);
    RegisterNavTypes(reg);
    VelmorGameSet::RegisterGlobalValues(reg);
    VelmorGameSet::RegisterStartupTypes(reg);
    VelmorGameSet::RegisterRaceTypes(reg);
    VelmorGameSet::RegisterOpponentTypes(reg);
    VelmorGameSet::RegisterResultsTypes(reg);
    VelmorGameSet::RegisterFrontendTypes(reg);
    VelmorGameSet::RegisterParkingTypes(reg);
    VelmorPkg::RegisterAdsTypes(reg);
    VelmorPkg::RegisterAudioBehaviourTypes(reg);
    VelmorGameSet::RegisterToolsTypes(reg);
    // The AI controllers' spawn events feed the vehicle package's list of AI cars.
    VelmorGameSet::AICarController::ConnectVehiclePackage();
    ConnectAdvertOverlay();
}

void ConnectAdvertOverlay() {
    VelmorPkg::PkgManager::SetLoadingOverlay([](bool show) {
        VelmorGameSet::MyLoading* loading = VelmorGameSet::MyLoading::Instance.get();
        if (!loading) return false;
        if (!show) {
            loading->HideCanvas();
        } else if (auto* canvas = loading->node()->GetComponent<Canvas>()) {
            canvas->SetEnabled(true);
        }
        return true;
    });
}

std::string ContentRoot(const AppOptions& o) {
    return o.contentDir.empty() ? std::string(VELMOR_CONTENT_DIR) : o.contentDir;
}

void LoadContentTextures(Renderer& renderer, const AppOptions& o) {
    TextureLibrary textures;
    textures.LoadDirectory(ContentRoot(o) + "/textures");
    UploadTextures(renderer, textures);
}

bool SetUpRuntime(const AppOptions& o, Engine& engine, std::string& error) {
    std::string dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    if (!EnsureDataDir(dir)) {
        error = "cannot create the data folder " + dir;
        return false;
    }
    // One game per data folder: a second one would overwrite the first one's progress.
    if (!HoldDataDirForProcess(dir, error)) {
        error += "; quit that game first, or start this one with another --data-dir";
        return false;
    }
    SetLogFile((std::filesystem::path(dir) / "velmor-offroad.log").string());
    SettingsStore::SetCurrent(SettingsStore::Open(SettingsPath(dir)));

    const uint64_t seed =
        o.seed ? *o.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    Random::Seed(seed);
    Application::SetEditor(o.dev);
    if (o.memoryMb > 0) Application::OverrideSystemMemorySize(o.memoryMb);

    // Product settings first: the global values' links are built from them.
    VelmorGameSet::ProductSettings::Load(ContentRoot(o) + "/product.json");
    Application::SetIdentifier(VelmorGameSet::ProductSettings::Current().applicationId);
    VelmorGameSet::MyGlobalValues::ResetToInitialValues();
    VelmorGameSet::RunningFrontEnd::Set(VelmorGameSet::FrontEnd::None);  // the start screen says which

    RegisterAllTypes();
    // Outside racing mode the drive wheels push in the parking gear's direction.
    VelmorGameSet::ParkingGameManager::ConnectVehiclePackage();
    AdNetworkSystem::Install(engine);
    InputSystem::Ensure();
    UiSystem::Ensure();
    engine.System<AudioSystem>();  // the null device until the window app opens a real one
    InstallContent(engine, ContentRoot(o));
    // Materials are shared by every scene, so they are read once, before the first scene.
    MaterialLibrary materials;
    materials.LoadDirectory(ContentRoot(o) + "/materials");
    materials.Register();
    InstallSceneNavMesh(engine);  // levels carry no baked mesh: it is built as they load
    SetNavMeshCacheFolder((std::filesystem::path(dir) / "navmesh").string());  // built meshes kept here
    return true;
}

}  // namespace velmor

namespace velmor {

bool StartFirstScene(Engine& engine, const AppOptions& o) {
    std::string scene = o.scene;
    if (scene.empty() && !o.race.empty()) {
        RaceChoice race;
        std::string error;
        if (!ParseRace(o.race, race, error)) {
            LogError(error);
            return false;
        }
        ApplyRaceChoice(race);
        WatchRaceStart(engine, race);
        scene = EnvSceneForMap(race.map);
    }
    // Each menu set opens on its own start scene.
    if (scene.empty()) scene = o.menuSet == "a" ? "SplashA" : "SplashB";
    if (!engine.LoadScene(scene)) {
        LogError("Cannot start: scene '" + scene + "' did not load");
        return false;
    }
    return true;
}

}  // namespace velmor
