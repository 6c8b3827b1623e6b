/*
 * Edits the race settings held in the global values and loads the landscape scene for the chosen
 * map. OnStart copies the globals into the member counters and labels; each stepper then moves its
 * counter, writes it back and redraws. ShowMaps sets the mode, SelectMap stores the map and opens
 * the statistics panel, and Play turns the map into a scene name. SelectMap and Play both check
 * the map against MapIndexes, so the buttons in the scene decide which maps exist.
 */
#include "frontend/MapSelection.h"

#include <algorithm>
#include <functional>
#include <string>

#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

using G = MyGlobalValues;

namespace {
void Show(platform::UiText* label, int value) {
    if (label) label->text = std::to_string(value);
}
}  // namespace

const char* MapSelection::DifficultyWord(int aiCmplx) {
    switch (aiCmplx) {
        case 0:
            return "EASY";
        case 1:
            return "MEDIUM";
        case 2:
            return "HARD";
        default:
            return nullptr;
    }
}

// Negative numbers and everything from 2 up share the last scene, so this does not reject a bad
// index; Play checks it first.
const char* MapSelection::EnvSceneName(int map) {
    if (map == 0) return "TraditionalEnv";
    if (map == 1) return "SnowEnv";
    return "DessertEnv";
}

void MapSelection::OnStart() {
    // The header's corner button goes back to the vehicles from here.
    if (showHeader)
        if (MyHeaderManager* header = MyHeaderManager::Instance.get()) {
            header->HandleHeaderCanvas(true);
            header->ShowBackBtn();
        }
    if (MyLoading* loading = MyLoading::Instance.get()) loading->HideCanvas();
    // The globals are shown as they came, with no clamping until the first step: 12 computer cars
    // would show as 12, and a tap either way would bring them to 7.
    lapsId = G::totalLaps;
    Show(lapsSettingsText.get(), lapsId);
    totalAICarsId = G::totalAICars;
    Show(aiCarsSettingsText.get(), totalAICarsId);
    aiComplxtyId = G::aiCmplx;
    ShowDifficulty();
}

// Reads the global, not aiComplxtyId, so a caller must write G::aiCmplx first. For a value without
// a word the label keeps its old text.
void MapSelection::ShowDifficulty() {
    const char* word = DifficultyWord(G::aiCmplx);
    if (!word) {
        platform::LogWarning("MapSelection: difficulty " + std::to_string(G::aiCmplx) + " has no name");
        return;
    }
    if (platform::UiText* label = aiComplexitySettingsText.get()) label->text = word;
}

// Left takes a lap off, right adds one. At 1 a left step gives 0, which is raised back to 1.
void MapSelection::LapsSettings(bool isLeft) {
    // No upper bound, but no wrap-round past the int range either.
    lapsId = std::max(SaturatingAdd(lapsId, isLeft ? -1 : 1), kMinLaps);
    G::totalLaps = lapsId;
    Show(lapsSettingsText.get(), lapsId);
}

// Stops at the ends instead of going round: at 7 a right step gives 8, which is clamped to 7.
void MapSelection::AIVehicleSettings(bool isLeft) {
    // Clamped both ways: a count that came in out of range steps back into it.
    totalAICarsId = std::clamp(SaturatingAdd(totalAICarsId, isLeft ? -1 : 1), kMinAICars, kMaxAICars);
    G::totalAICars = totalAICarsId;
    Show(aiCarsSettingsText.get(), totalAICarsId);
}

void MapSelection::AIVehicleCmplxSettings(bool isLeft) {
    aiComplxtyId = std::clamp(SaturatingAdd(aiComplxtyId, isLeft ? -1 : 1), kEasiest, kHardest);
    G::aiCmplx = aiComplxtyId;
    ShowDifficulty();
    platform::Log("aiComplxtyId " + std::to_string(aiComplxtyId));
}

void MapSelection::ShowMaps(int mapTabId) {
    // Checked before anything is hidden, so a bad tab number leaves the current tab and mode as
    // they were.
    if (mapTabId < 0 || mapTabId >= static_cast<int>(mapTabs.size()) || !mapTabs[mapTabId]) {
        platform::LogWarning("MapSelection: no map tab " + std::to_string(mapTabId) + " (there are " +
                             std::to_string(mapTabs.size()) + ")");
        return;
    }
    for (auto& tab : mapTabs)
        if (platform::Node* t = tab.get()) t->SetActive(false);
    mapTabs[mapTabId]->SetActive(true);
    // The tab's position is also the mode number, so the order of mapTabs matters.
    G::selectedMode = mapTabId;
    // Set on each change, so the laps control hidden by tab 1 comes back with another tab.
    if (platform::Node* laps = lapBtnObj.get()) laps->SetActive(G::selectedMode != kEndlessMode);
}

// Rebuilds the set from the live node tree on each call. Tabs that are switched off are walked
// too, so a map counts whichever tab is open, and a map offered on several tabs is kept once.
std::set<int> MapSelection::MapIndexes() const {
    std::set<int> maps;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(const platform::Node&)> walk = [&](const platform::Node& n) {
        if (n.GetComponent<platform::Button>())
            if (auto index = TwoDigitIndex(n.name())) maps.insert(*index);
        for (const auto& child : n.children())
            if (child) walk(*child);
    };
    for (const auto& tab : mapTabs)
        if (const platform::Node* t = tab.get()) walk(*t);
    return maps;
}

void MapSelection::SelectMap() {
    platform::Node* button = platform::EventSystem::currentSelected();
    if (!button) {
        platform::LogWarning("MapSelection: no map button was tapped");
        return;
    }
    const std::optional<int> index = TwoDigitIndex(button->name());
    if (!index) {
        platform::LogWarning("MapSelection: button '" + button->name() +
                             "' does not start with a two-digit map index");
        return;
    }
    // A two-digit name is not enough: a button outside the tabs whose number no tab button carries
    // is refused.
    if (!MapIndexes().count(*index)) {
        platform::LogWarning("MapSelection: map " + std::to_string(*index) + " of button '" + button->name() +
                             "' is not one of the maps on the tabs");
        return;
    }
    // Reached only after the checks, so a refused tap keeps the earlier map.
    G::selectedMap = *index;
    if (platform::Node* panel = statisticsPanel.get()) panel->SetActive(true);
}

// Checks again because G::selectedMap may not come from SelectMap: the older level list writes the
// same global, with its own level numbers.
void MapSelection::Play() {
    // The race cannot be set up on a map the screen does not offer; stay here instead.
    if (!MapIndexes().count(G::selectedMap)) {
        platform::LogWarning("MapSelection: map " + std::to_string(G::selectedMap) +
                             " is not one of the maps on the tabs; not playing");
        return;
    }
    G::currentSceneName = EnvSceneName(G::selectedMap);
    if (MyLoading* loading = MyLoading::Instance.get()) {
        loading->ShowLoading(G::currentSceneName);
    } else if (platform::Engine* engine = platform::Engine::current()) {
        engine->LoadSceneAsync(G::currentSceneName);
    }
}

}  // namespace VelmorGameSet
