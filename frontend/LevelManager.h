// LevelManager: the level list of the older menus. It shows the racing or the parking list (by
// the mode the main menu chose), opens the cards whose unlock key is set (or every card once all
// levels are bought), outlines the newest open card and plays the tapped card's level in
// "Racing" or "Parking" through the scene's Loading panel.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/AudiosHandler.h"
#include "platform/core/node.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class LevelManager : public VelmorPkg::AudiosHandler {
public:
    static platform::Ref<LevelManager> Instance;

    platform::Ref<platform::Node> playBtn;
    platform::Ref<platform::Node> racingLevelsScrollview;
    platform::Ref<platform::Node> parkingLevelsScrollview;
    platform::Ref<platform::UiText> objectiveTextTitle;
    platform::Ref<platform::UiText> objectiveText;
    std::vector<std::string> objectivesStr;
    platform::Ref<platform::Node> racingLevelsContent;
    platform::Ref<platform::Node> parkingLevelsContent;

    // "LEVEL 02" for card index 1 ... "LEVEL 09", then "LEVEL 10" and on.
    static std::string CardCaption(int index);
    // A card node's name as its level index; nullopt unless it is a plain decimal number.
    static std::optional<int> CardIndex(std::string_view name);

    void UnlockLvlsCheck();
    void PlayLevel();
    // Empty: back to the garage. Otherwise `sceneName` while the racing list shows, else "Parking".
    void SwitchScene(std::string sceneName);
    void SwitchScene();
    void OpenLink(std::string str);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // Redraws one list; returns its content node (null when the list is missing or empty).
    platform::Node* CheckList(platform::Node* scrollview, const char* suffix);
    bool RacingListShown() const;
};

}  // namespace VelmorGameSet
