#include "frontend/MyHeaderManager.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<MyHeaderManager> MyHeaderManager::Instance;

void MyHeaderManager::OnCreate() {
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void MyHeaderManager::PutData() {
    auto& store = platform::SettingsStore::Current();
    if (auto* t = totalCoinsText.get()) t->text = std::to_string(store.GetInt(Keys::TotalCoins));
    if (auto* t = totalDiamondsText.get()) t->text = std::to_string(store.GetInt(Keys::TotalDiamonds));
    const std::string name = FirstRunString(Keys::PlayerName, "UNTITLED");
    if (auto* t = nameText.get()) t->text = name;
}

void MyHeaderManager::HandleHeaderCanvas(bool status) {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (auto* canvas = _canvas.get())
        canvas->SetEnabled(status);
    else
        platform::LogWarning("MyHeaderManager: no Canvas on '" + node()->name() + "' to show or hide");
    PutData();
}

}  // namespace VelmorGameSet
