/*
 * Keeps one rate canvas alive between scenes and switches it on and off until the player has
 * rated. OnCreate settles which object is Instance, TakeCanvas finds the canvas for the later
 * calls, and the isRate setting written by Rate makes ShowRateusCanvas do nothing from then on.
 */
#include "ads/RateusManager.h"

#include "ads/PkgManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/ProductSettings.h"
#include "state/StoredKeys.h"

platform::Ref<RateusManager> RateusManager::Instance;

void RateusManager::OnCreate() {
    // A second manager destroys its own node and returns before touching Instance, so the first
    // one stays registered.
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void RateusManager::OnStart() {
    TakeCanvas();
}

platform::Canvas* RateusManager::TakeCanvas() {
    // Looked up on first use, so a ShowRateusCanvas call that comes before OnStart can still find
    // the canvas.
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (!_canvas) platform::LogWarning("RateusManager: no Canvas on '" + node()->name() + "'");
    return _canvas.get();
}

void RateusManager::ShowRateusCanvas(bool status) {
    if (platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::isRate) != 0) return;
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(status);
}

void RateusManager::Rate() {
    if (platform::Engine* engine = platform::Engine::current()) engine->SetTimeScale(1);
    // Until the store page really opened the player has not rated: keep asking.
    if (platform::Application::OpenURL(VelmorGameSet::StoreLink(platform::Application::identifier())))
        platform::SettingsStore::Current().SetInt(VelmorGameSet::Keys::isRate, 1);
}

void RateusManager::ShowInterstitial() {
    if (VelmorPkg::PkgManager* ads = VelmorPkg::PkgManager::Instance.get()) ads->ShowIntrstitial();
}
