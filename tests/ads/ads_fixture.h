// A fresh engine, store, global values and advert network per test, with the network ticked by
// the engine's frames the way the game runs it. Helpers build the kept advert node and a rate
// canvas as the start scene would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/AdNetworkManager.h"
#include "ads/PkgManager.h"
#include "ads/RateusManager.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/ad_network_system.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace adstest {

using namespace platform;
using VelmorGameSet::MyGlobalValues;
namespace Keys = VelmorGameSet::Keys;

// Exact in binary: 1 s is 64 frames.
constexpr float kFrame = 1.0f / 64.0f;
inline const std::string kIntr = "intr-unit";
inline const std::string kRew = "rewarded-unit";

// Settings of the simulated network used unless a test says otherwise.
inline AdSettings FastNetwork() {
    AdSettings s;
    s.initialiseLatency = 0.25;
    s.loadLatency = 0.5;
    s.interstitialDuration = 2;
    s.rewardedDuration = 4;
    s.autoClose = true;
    return s;
}

class AdsTest : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    VelmorPkg::PkgManager* ads = nullptr;
    VelmorPkg::AdNetworkManager* adapter = nullptr;
    Canvas* rateCanvas = nullptr;

    void SetUp() override {
        SetLogEcho(false);
        Application::ResetForTests();
        Application::SetOpenUrlHandler(nullptr);
        Application::SetIdentifier("com.velmor.offroad");
        MyGlobalValues::ResetToInitialValues();
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        VelmorPkg::PkgManager::SetLoadingOverlay(nullptr);
        AdNetwork::ResetInstance(FastNetwork());
        engine = std::make_unique<Engine>();
        AdNetworkSystem::Install(*engine);
        engine->CreateScene("Menu");
    }
    void TearDown() override {
        engine.reset();
        AdNetwork::ResetInstance();
        Application::SetOpenUrlHandler(nullptr);
        VelmorPkg::PkgManager::SetLoadingOverlay(nullptr);
        SetLogEcho(true);
    }

    AdNetwork& Net() { return AdNetwork::Instance(); }

    // The kept advert node: the manager and its adapter, fields set before they are created.
    Node* AddServices(const std::string& sdkKey = "key-123", const std::string& testDevice = "device-1") {
        auto node = Node::Create("PkgManager");
        ads = node->AddComponent<VelmorPkg::PkgManager>();
        adapter = node->AddComponent<VelmorPkg::AdNetworkManager>();
        adapter->sdkKey = sdkKey;
        adapter->testDeviceId = testDevice;
        adapter->intrId = kIntr;
        adapter->rewardedId = kRew;
        return engine->activeScene()->AddRoot(std::move(node));
    }
    // A rate canvas, hidden until the cadence shows it.
    Node* AddRateCanvas() {
        auto node = Node::Create("RateCanvas");
        rateCanvas = node->AddComponent<Canvas>();
        rateCanvas->SetEnabled(false);
        node->AddComponent<RateusManager>();
        return engine->activeScene()->AddRoot(std::move(node));
    }

    void Frames(int n) { engine->Run(n, kFrame); }
    void Seconds(double s) { engine->RunFor(s, kFrame); }
    // Runs frames until both units hold a loaded advert and nothing is on screen.
    bool UntilBothReady(double limit = 30) {
        for (double t = 0; t < limit; t += kFrame) {
            if (!Net().IsShowing() && Net().IsInterstitialReady(kIntr) && Net().IsRewardedAdReady(kRew))
                return true;
            engine->Frame(kFrame);
        }
        return false;
    }
};

}  // namespace adstest
