/*
 * Derives the panel's visibility from one stored value: OnStart shows it unless PPAccept is 1, and
 * only Accept writes that 1.
 */
#include "ads/PrivacyPolicy.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorPkg {

void PrivacyPolicy::ShowPanel(bool on) {
    if (platform::Canvas* canvas = panelCanvas.get())
        canvas->SetEnabled(on);
    else
        platform::LogWarning("PrivacyPolicy: no panelCanvas on '" + node()->name() + "'");
}

void PrivacyPolicy::OnStart() {
    // Also runs when the answer is no, so a panel left enabled in the scene is hidden for a player
    // who has accepted.
    ShowPanel(platform::SettingsStore::Current().GetInt(VelmorGameSet::Keys::PPAccept) != 1);
}

void PrivacyPolicy::Accept() {
    platform::SettingsStore::Current().SetInt(VelmorGameSet::Keys::PPAccept, 1);
    ShowPanel(false);
}

void PrivacyPolicy::PP() {
    platform::Application::OpenURL(VelmorGameSet::MyGlobalValues::ppLink);
    ShowPanel(false);
}

}  // namespace VelmorPkg
