#include "ads/PkgManager.h"

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

using VelmorGameSet::MyGlobalValues;

platform::Ref<PkgManager> PkgManager::Instance;
platform::Event<> PkgManager::grantReward;

void PkgManager::OnCreate() {
    // On a low-memory device the start-up check has already switched this node off.
    if (MyGlobalValues::isLowRam) return;
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    platform::Application::SetVSyncCount(0);
    platform::Application::SetTargetFrameRate(60);
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
    platform::Application::SetLogging(showLogs);
    platform::Application::SetSleepTimeout(-1);
}

void PkgManager::OnStart() {
    if (MyGlobalValues::isLowRam) return;
    adNetworkManager = AdNetworkManager::Instance;
}

void PkgManager::ShowIntrstitial() {
    // The rate canvas takes every fourth request once it exists; without one the counter stays.
    if (platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::RemoveAds) == 1) return;
    AdNetworkManager* adapter = adNetworkManager.get();
    if (!adapter) return;
    ++adCounter;
    if (adCounter % 3 == 0)
        adapter->ShowRewarded();
    else
        adapter->ShowInterstitial();
}

}  // namespace VelmorPkg

namespace VelmorPkg {

void PkgManager::ShowRewarded() {
    if (AdNetworkManager* adapter = adNetworkManager.get()) adapter->ShowRewarded();
}

void PkgManager::GiveReward() {
    if (grantReward.HasListeners()) grantReward.Raise();
    platform::Log("Grant Reward");
}

}  // namespace VelmorPkg
