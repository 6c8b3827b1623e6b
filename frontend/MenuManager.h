// MenuManager: the main menu of the older menus. Racing or parking, the way on through the
// scene's loading panel, the store, more-games and privacy links, and the remove-adverts button
// that stays until adverts are removed. It brings the stored volumes to the scene's sources.
#pragma once

#include <string>

#include "audio/AudiosHandler.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

class MenuManager : public VelmorPkg::AudiosHandler {
public:
    static constexpr const char* kStorePrefix = "market://details?id=";

    platform::Ref<platform::Node> removeAdsBtn;

    void Mode(bool mode);  // true: racing, false: parking
    void SwitchScene(std::string sceneName);
    // The store page of another game, by its application identifier.
    void OpenLink(std::string str);
    void Rateus();
    void Moregames();
    void PPolicy();
    // The shop's unlock-everything grant: adverts are gone, and so is their button.
    void UnlockAll();

    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;
};

}  // namespace VelmorGameSet
