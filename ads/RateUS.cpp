/*
 * Shows the player's star choice and then leads on to the store or a thank-you. Star lights the
 * images and picks Thanks or RateUsButton; RateUs and Thanks_Close both end by hiding
 * RateUsPannels and showing LevelCompletePannel.
 */
#include "ads/RateUS.h"

#include <string>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/keyframe_animation.h"
#include "state/ProductSettings.h"
#include "state/StoredKeys.h"

namespace {
void SetActive(const platform::Ref<platform::Node>& node, bool on) {
    if (platform::Node* n = node.get()) n->SetActive(on);
}
}  // namespace

void RateUS::Star(int k) {
    if (k < 1 || k > 5) {
        platform::LogWarning("RateUS: no star " + std::to_string(k));
        return;
    }
    if (platform::Node* panel = PannelAnimClose.get())
        if (auto* animator = panel->GetComponent<platform::KeyframeAnimation>()) animator->SetEnabled(false);
    if (Star_Glow.size() < 5)
        platform::LogWarning("RateUS: Star_Glow holds " + std::to_string(Star_Glow.size()) + " of 5 stars");
    // With k = 4, indexes 0 to 3 light and index 4 goes dark, so a lower second choice also dims
    // stars lit before.
    for (size_t i = 0; i < Star_Glow.size() && i < 5; ++i) SetActive(Star_Glow[i], static_cast<int>(i) < k);
    const bool offerStore = k >= 4;
    SetActive(Thanks, !offerStore);
    SetActive(RateUsButton, offerStore);
}

void RateUS::RateUs() {
    const bool opened =
        platform::Application::OpenURL(VelmorGameSet::StoreWebLink(platform::Application::identifier()));
    // Stored only when the page opened; the panels below switch either way, so a failed open still
    // reaches LevelCompletePannel.
    if (opened) platform::SettingsStore::Current().SetInt(VelmorGameSet::Keys::RateUs, 1);
    SetActive(LevelCompletePannel, true);
    SetActive(RateUsPannels, false);
}

void RateUS::Thanks_Close() {
    SetActive(LevelCompletePannel, true);
    SetActive(RateUsPannels, false);
    SetActive(Thanks, false);
}
