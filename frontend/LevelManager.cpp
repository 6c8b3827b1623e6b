/*
 * Fills the level list from the saved unlock keys and turns a tap on a card into a scene load.
 * OnStart shows one of the two lists by G::isRacingMode, then UnlockLvlsCheck runs CheckList over
 * both; the shop's all-levels event repeats that redraw while this screen is enabled. PlayLevel
 * puts the tapped card's index into G::selectedMap and asks SwitchScene for "Racing", which
 * becomes "Parking" unless the racing list is showing. The load goes through Loading if the scene
 * has one, else straight to the engine.
 */
#include "frontend/LevelManager.h"

#include <charconv>

#include "frontend/Loading.h"
#include "frontend/MyLoading.h"
#include "frontend/MyShopManager.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/event_system.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using G = MyGlobalValues;
using platform::Node;

platform::Ref<LevelManager> LevelManager::Instance;

namespace {

constexpr const char* kBackScene = "Garage";
constexpr const char* kParkingScene = "Parking";

// Takes null, so callers can pass optional scene references and the result of a Find for a child
// that a card may lack.
void SetActive(Node* n, bool on) {
    if (n) n->SetActive(on);
}

}  // namespace

// The index counts from 0 and the caption from 1, so padding stops at index 9: index 8 gives
// "LEVEL 09", index 9 gives "LEVEL 10".
std::string LevelManager::CardCaption(int index) {
    return std::string("LEVEL ") + (index < 9 ? "0" : "") + std::to_string(index + 1);
}

std::optional<int> LevelManager::CardIndex(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // from_chars would accept a leading minus, so "-1" has to be turned away here, before parsing.
    for (char c : name)
        if (c < '0' || c > '9') return std::nullopt;  // no sign, no spaces
    int value = 0;
    // Digits alone can still overflow: "99999999999" passes the loop above, but ec reports it as
    // out of range and the result is nullopt. Leading zeros are fine, "007" gives 7.
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

void LevelManager::OnCreate() {
    Instance = this;
}

void LevelManager::OnDestroy() {
    // Clears the reference only while it still points here; if a newer LevelManager has already
    // taken it in OnCreate, that one stays registered.
    if (Instance.get() == this) Instance.reset();
}

void LevelManager::OnEnable() {
    // Registered under `this`, the key OnDisable removes it by, so the lambda's captured pointer
    // is not called on a disabled screen.
    MyShopManager::onAllLvlsUnlock.Add(this, [this] { UnlockLvlsCheck(); });
}

void LevelManager::OnDisable() {
    MyShopManager::onAllLvlsUnlock.Remove(this);
}

void LevelManager::OnStart() {
    // A race's way back here goes through the kept loading overlay, which leaves it to the
    // screen it opened to take it away.
    if (MyLoading* overlay = MyLoading::Instance.get()) overlay->HideCanvas();
    SetAllAudioSourcesVolume(0.01f);
    G::isFromLvlSelection = true;
    // Stays hidden until PlayLevel shows it.
    SetActive(playBtn.get(), false);
    // Both lists go off before one comes on, so the result does not depend on which was left
    // active in the scene.
    SetActive(racingLevelsScrollview.get(), false);
    SetActive(parkingLevelsScrollview.get(), false);
    if (G::isRacingMode) {
        SetActive(racingLevelsScrollview.get(), true);
        if (objectiveTextTitle) SetActive(objectiveTextTitle->node(), true);
        if (objectiveText) SetActive(objectiveText->node(), true);
    } else {
        SetActive(parkingLevelsScrollview.get(), true);
    }

    if (Node* wallet =
            platform::Engine::current() ? platform::Engine::current()->FindNode("TotalEarning") : nullptr) {
        if (auto* label = wallet->GetComponent<platform::UiText>())
            label->text = std::to_string(platform::SettingsStore::Current().GetInt(Keys::TotalEarning));
        else
            platform::LogWarning("LevelManager: \"TotalEarning\" has no text label");
    } else {
        platform::LogWarning("LevelManager: no \"TotalEarning\" label to show the wallet on");
    }
    UnlockLvlsCheck();
}

// Redraws the cards from the store. Card 0 needs no key: the loop starts at 1, and `last` starts
// at 0, so with nothing unlocked card 0 gets the outline. With five cards and keys set for 1 and
// 2, `last` ends at 2; with all levels unlocked it ends at 4.
Node* LevelManager::CheckList(Node* scrollview, const char* suffix) {
    Node* viewport = scrollview ? scrollview->GetChild(0) : nullptr;
    Node* content = viewport ? viewport->GetChild(0) : nullptr;
    if (!content) {
        platform::LogWarning(std::string("LevelManager: the ") + suffix +
                             " list has no content node (its first child's first child)");
        return nullptr;
    }
    platform::SettingsStore& store = platform::SettingsStore::Current();
    const bool all = store.GetInt(Keys::AllLevels) != 0;
    const int cards = content->childCount();
    int last = 0;
    for (int i = 1; i < cards; ++i) {
        Node* card = content->GetChild(i);
        // The key is the card's position followed by the list's suffix, so reordering the cards in
        // the scene changes which saved unlock each one shows. Locks are only taken off here; a
        // card without a key keeps the lock state it had.
        if (store.GetInt(std::to_string(i) + suffix) != 0 || all) {
            SetActive(card->Find("Lock"), false);
            last = i;
        }
        if (Node* caption = card->Find("LevelText")) {
            if (auto* label = caption->GetComponent<platform::UiText>()) label->text = CardCaption(i);
        }
    }
    // An empty list would still leave `last` at 0, and there would be no child 0 to search.
    if (cards > 0) {
        if (Node* outline = content->GetChild(last)->Find("Outline"))
            outline->SetActive(true);
        else
            platform::LogWarning("LevelManager: card " + std::to_string(last) + " has no \"Outline\"");
    }
    return content;
}

// Updates the hidden list too, each with its own key suffix, and sets a content reference to null
// when its list has no content node.
void LevelManager::UnlockLvlsCheck() {
    racingLevelsContent = CheckList(racingLevelsScrollview.get(), Keys::LevelUnlockSuffix);
    parkingLevelsContent = CheckList(parkingLevelsScrollview.get(), Keys::ParkingLevelUnlockSuffix);
}

void LevelManager::PlayLevel() {
    SetActive(playBtn.get(), true);
    Node* pressed = platform::EventSystem::currentSelected();
    // The tapped control sits inside the card, so the level number is read from its parent's name:
    // a button under "3" selects level 3.
    Node* card = pressed ? pressed->parent() : nullptr;
    if (!card) {
        platform::LogWarning("LevelManager: PlayLevel without a tapped card");
        return;
    }
    const std::optional<int> index = CardIndex(card->name());
    if (!index) {
        platform::LogWarning("LevelManager: card '" + card->name() +
                             "' is not named by a level number; ignored");
        return;
    }
    // Stored before the switch, since the choice travels to the next scene only through this
    // global.
    G::selectedMap = *index;
    SwitchScene("Racing");
}

// Asks what is on screen rather than G::isRacingMode; activeSelf is the flag OnStart sets on the
// list itself.
bool LevelManager::RacingListShown() const {
    const Node* list = racingLevelsScrollview.get();
    return list && list->activeSelf();
}

void LevelManager::SwitchScene() {
    if (Loading* loading = Loading::Instance.get())
        loading->SwitchScene(kBackScene);
    else if (platform::Engine* engine = platform::Engine::current())
        engine->LoadSceneAsync(kBackScene);
}

void LevelManager::SwitchScene(std::string sceneName) {
    if (sceneName.empty()) {
        SwitchScene();
        return;
    }
    const std::string target = RacingListShown() ? sceneName : std::string(kParkingScene);
    // Restart in the race or the parking lot replays this level.
    G::currentSceneName = target;
    if (Loading* loading = Loading::Instance.get()) {
        loading->SwitchScene(target);
    } else {
        platform::LogWarning("LevelManager: no Loading panel; loading '" + target + "' directly");
        if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(target);
    }
}

// Expects an application identifier, not a whole address, as it is appended to the store prefix.
void LevelManager::OpenLink(std::string str) {
    platform::Application::OpenURL("market://details?id=" + str);
}

}  // namespace VelmorGameSet
