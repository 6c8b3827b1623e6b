// MapSelection: the map screen of the newer menus. Steppers for laps, computer cars and their
// difficulty, one tab of map buttons per mode, and Play, which loads the picked map's landscape
// scene (that scene adds the race on top). The choices travel in the global values.
#pragma once

#include <set>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MapSelection : public platform::Behaviour {
public:
    static constexpr int kMinLaps = 1;
    static constexpr int kMinAICars = 1;
    static constexpr int kMaxAICars = 7;
    static constexpr int kEasiest = 0;
    static constexpr int kHardest = 2;
    // The mode without a lap count: the laps control is hidden in it.
    static constexpr int kEndlessMode = 1;

    platform::Ref<platform::UiText> lapsSettingsText;
    int lapsId = 0;
    platform::Ref<platform::UiText> aiCarsSettingsText;
    int totalAICarsId = 0;
    platform::Ref<platform::UiText> aiComplexitySettingsText;
    int aiComplxtyId = 0;
    platform::Ref<platform::Node> statisticsPanel;
    platform::Ref<platform::Node> lapBtnObj;
    std::vector<platform::Ref<platform::Node>> mapTabs;
    // Bring the wallet header back when the screen opens (the race hid it).
    bool showHeader = true;

    // "EASY", "MEDIUM", "HARD"; null outside 0..2.
    static const char* DifficultyWord(int aiCmplx);
    // The landscape scene of a map: 0 "TraditionalEnv", 1 "SnowEnv", any other "DessertEnv".
    static const char* EnvSceneName(int map);

    void LapsSettings(bool isLeft);
    void AIVehicleSettings(bool isLeft);
    void AIVehicleCmplxSettings(bool isLeft);
    void ShowMaps(int mapTabId);
    void SelectMap();
    void Play();

    // The map indexes the buttons under mapTabs carry (a button named "01..." is map 1).
    std::set<int> MapIndexes() const;

    void OnStart() override;

private:
    void ShowDifficulty();
};

}  // namespace VelmorGameSet
