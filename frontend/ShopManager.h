// ShopManager: the shop panel of the older menus, with tabs. Each grant (remove adverts, every
// vehicle, every level, everything, cash, double cash, gold, gems, one vehicle) is stored at once
// and announced through its event; the garage, level lists and main menu redraw on them. The
// wallet is "TotalEarning"; changes saturate, so it never wraps round.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class ShopManager : public platform::Behaviour {
public:
    static platform::Ref<ShopManager> instance;

    static platform::Event<> onRemoveAds;
    static platform::Event<> onUnlockAllVehicles;
    static platform::Event<> onUnlockAllLevels;
    static platform::Event<> onUnlockAll;
    static platform::Event<> onPurchaseGold;
    static platform::Event<> onPurchaseGems;

    platform::Ref<platform::UiText> _totalEarningShopText;
    std::vector<platform::Ref<platform::UiImage>> headerImgs;  // one tab header per panel
    std::vector<std::string> headerStatusSprites;              // [0] chosen tab, [1] the others
    std::vector<platform::Ref<platform::Node>> shopPanels;
    platform::Ref<platform::UiText> _totalEarningText;  // the scene's wallet label

    void HandleShopPanels(int panelId);
    void RemoveAds();
    void UnlockAllVehicles();
    void UnlockAllLevels();
    void UnlockEverything();
    void PurcahsedCash(int amount);
    void DoubleCash();
    void PurcahseGold(int amount);
    void PurcahseGems(int amount);
    // Stores 1 under `id` (a car's unlock key, as the button gives it).
    void UnlockThisVehicle(std::string id);

    void OnCreate() override;
    void OnEnable() override;

private:
    void ShowWallet();
    void Mark(platform::UiImage* img, int sprite);
};

}  // namespace VelmorGameSet
