// UnlockOffersManager: one offer panel (remove adverts, every vehicle, every level, or all of
// them). Silent on its first occasion ever, shown on later ones, gone for good once its grant was
// taken. Coming back from the garage skips one check. The accept buttons go through the shop.
#pragma once

#include "platform/core/component.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

class UnlockOffersManager : public platform::Behaviour {
public:
    static platform::Ref<UnlockOffersManager> Instance;  // the panel created last

    bool isGameplayScene = false;  // in a play scene: no check of its own when enabled
    bool isRemoveAdsPanel = false;
    bool isUnlockVehiclesPanel = false;
    bool isUnlockLevelsPanel = false;
    bool isUnlockAllPanel = false;
    platform::Ref<platform::Node> offerPanel;

    // Decides whether the panel shows on this occasion.
    void HandleOfferPanel();
    void RemoveAds();
    void UnlockAllVehicles();
    void UnlockAllLevels();
    void UnlockEverything();

    void OnCreate() override;
    void OnEnable() override;
};

}  // namespace VelmorGameSet
