/*
 * Opens the store page built from the running application's own identifier; a failed open leaves
 * isRateDone as it was.
 */
#include "ads/MyRateUs.h"

#include "platform/core/application.h"
#include "platform/store/settings_store.h"
#include "state/ProductSettings.h"
#include "state/StoredKeys.h"

void MyRateUs::Yes() {
    if (platform::Application::OpenURL(VelmorGameSet::StoreLink(platform::Application::identifier())))
        platform::SettingsStore::Current().SetInt(VelmorGameSet::Keys::isRateDone, 1);
}
