/*
 * Passes the menu's advert buttons on to PkgManager.
 */
#include "ads/Menu.h"

#include "ads/PkgManager.h"
#include "state/MyGlobalValues.h"

namespace VelmorPkg {

void Menu::ShowIntrstitial() {
    if (PkgManager* ads = PkgManager::Instance.get()) ads->ShowIntrstitial();
}

void Menu::ShowRewarded() {
    PkgManager* ads = PkgManager::Instance.get();
    // Leaves before writing, so the pending reward type stays untouched when no video can be
    // requested.
    if (!ads) return;
    VelmorGameSet::MyGlobalValues::rewardType = rewardType;
    ads->ShowRewarded();
}

}  // namespace VelmorPkg
