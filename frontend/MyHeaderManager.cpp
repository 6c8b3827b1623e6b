/*
 * Shows the saved coins, diamonds and name, and saves name edits and free-coins rewards. PutData
 * is the shared refresh from the store, run when the header is enabled, shown or hidden, and after
 * a reward. A single instance outlives scene loads, so other screens reach it through Instance to
 * toggle its canvas and its exit and back buttons. A reward takes two steps: ShowRewarded marks
 * the request in MyGlobalValues::rewardType, and GiveReward checks that mark when the grant
 * arrives.
 */
#include "frontend/MyHeaderManager.h"

#include <string>

#include "ads/PkgManager.h"
#include "frontend/MyLoading.h"
#include "frontend/MySettingsManager.h"
#include "frontend/MyShopManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<MyHeaderManager> MyHeaderManager::Instance;

namespace {
constexpr const char* kDefaultName = "UNTITLED";
constexpr const char* kFreeCoinsReward = "dcoins";
}  // namespace

void MyHeaderManager::OnCreate() {
    // A scene loaded again may bring its own copy; that copy removes itself, so the first header
    // and the references to it stay valid.
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void MyHeaderManager::OnEnable() {
    VelmorPkg::PkgManager::grantReward.Add(this, [this] { GiveReward(); });
    PutData();
}

void MyHeaderManager::OnDisable() {
    VelmorPkg::PkgManager::grantReward.Remove(this);
}

// Looks the canvas up on first use and keeps it; while none is found, each call tries again.
platform::Canvas* MyHeaderManager::TakeCanvas() {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    return _canvas.get();
}

std::string MyHeaderManager::CleanName(std::string_view typed) {
    return platform::InputField::CleanLine(typed, kMaxNameLength);
}

void MyHeaderManager::PutData() {
    auto& store = platform::SettingsStore::Current();
    if (auto* t = totalCoinsText.get()) t->text = std::to_string(store.GetInt(Keys::TotalCoins));
    if (auto* t = totalDiamondsText.get()) t->text = std::to_string(store.GetInt(Keys::TotalDiamonds));
    const std::string name = FirstRunString(Keys::PlayerName, kDefaultName);
    platform::InputField* field = nameTextField.get();
    // The field may draw into the same label; an edit under way keeps what the player typed.
    if (field && field->isFocused()) {
        if (auto* t = nameText.get(); t && field->textComponent.get() != t) t->text = name;
        return;
    }
    // Set without notifying, so that a refresh does not pass for an edit by the player.
    if (field) field->SetTextWithoutNotify(name);
    if (auto* t = nameText.get()) t->text = name;
}

// Switches the canvas and not the node, so the header goes on listening for rewards while it is
// hidden.
void MyHeaderManager::HandleHeaderCanvas(bool status) {
    if (platform::Canvas* canvas = TakeCanvas())
        canvas->SetEnabled(status);
    else
        platform::LogWarning("MyHeaderManager: no Canvas on '" + node()->name() + "' to show or hide");
    PutData();
}

void MyHeaderManager::ShowSettingsPanel() {
    if (MySettingsManager* settings = MySettingsManager::Instance.get()) settings->HandleSettingsCanvas(true);
}

void MyHeaderManager::ShowShopPanel() {
    MyShopManager* shop = MyShopManager::Instance.get();
    // Leaves before touching the buttons; otherwise the shop button would be disabled with no shop
    // panel opened.
    if (!shop) return;
    if (platform::Node* exit = exitBtnObj.get()) exit->SetActive(false);
    if (platform::Button* button = shopBtn.get()) button->SetInteractable(false);
    shop->HandleShopCanvas(true);
}

// Exit and back are a pair: this and ShowBackBtn each turn one on and the other off.
void MyHeaderManager::ShowExitBtn() {
    if (platform::Node* exit = exitBtnObj.get()) exit->SetActive(true);
    if (platform::Node* back = backBtnObj.get()) back->SetActive(false);
}

void MyHeaderManager::ShowBackBtn() {
    if (platform::Node* exit = exitBtnObj.get()) exit->SetActive(false);
    if (platform::Node* back = backBtnObj.get()) back->SetActive(true);
}

// Undoes the disabling in ShowShopPanel. The exit button hidden there is not restored here; that
// takes ShowExitBtn.
void MyHeaderManager::EnableShopBtn() {
    if (platform::Button* button = shopBtn.get()) button->SetInteractable(true);
}

void MyHeaderManager::ExitGame() {
    platform::Application::Quit();
}

// Saves the cleaned name, not the raw text, and writes it back to the field and the label so the
// player sees exactly what was stored. If cleaning leaves nothing, the store is not written.
void MyHeaderManager::SetName() {
    platform::InputField* field = nameTextField.get();
    if (!field) {
        platform::LogWarning("MyHeaderManager: no name field to take a name from");
        return;
    }
    auto& store = platform::SettingsStore::Current();
    const std::string name = CleanName(field->text);
    if (name.empty()) {
        // Nothing worth keeping: the saved name stays and shows again.
        const std::string kept = FirstRunString(Keys::PlayerName, kDefaultName);
        field->SetTextWithoutNotify(kept);
        if (auto* t = nameText.get()) t->text = kept;
        return;
    }
    field->SetTextWithoutNotify(name);
    if (auto* t = nameText.get()) t->text = name;
    store.SetString(Keys::PlayerName, name);
}

void MyHeaderManager::ShowRewarded() {
    VelmorPkg::PkgManager* ads = VelmorPkg::PkgManager::Instance.get();
    if (!ads) return;
    // Set before the video starts, because GiveReward pays by this value when the grant comes.
    MyGlobalValues::rewardType = kFreeCoinsReward;
    ads->ShowRewarded();
}

// The target is fixed: it goes to the vehicle selection whichever scene was open before.
void MyHeaderManager::MoveToLastScene() {
    if (MyLoading* loading = MyLoading::Instance.get()) {
        loading->ShowLoading("VehicleSelection");
    } else if (platform::Engine* engine = platform::Engine::current()) {
        engine->LoadSceneAsync("VehicleSelection");
    }
}

void MyHeaderManager::GiveReward() {
    platform::Log("MyGlobalValues.rewardType " + MyGlobalValues::rewardType);
    // The event carries no reward kind of its own, so videos started for something else are told
    // apart by this global and skipped here.
    if (MyGlobalValues::rewardType != kFreeCoinsReward) return;
    // Saved first, then shown: with 250 coins stored, the counter goes to 350 and PutData reads
    // that back.
    AddToCounter(Keys::TotalCoins, kFreeCoins);
    PutData();
}

}  // namespace VelmorGameSet
