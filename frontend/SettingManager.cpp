/*
 * Ties the older settings panel's sliders and buttons to the settings store, the audio sources and
 * the vehicle controls. Enabling the panel loads the stored choices into the widgets, while the
 * press and slide handlers carry the player's changes back. Steering and volume take effect in
 * both directions; quality is only marked on enable and reaches the engine on a press.
 */
#include "frontend/SettingManager.h"

#include <algorithm>

#include "audio/AudioSettings.h"
#include "audio/AudiosHandler.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/slider.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

namespace {

constexpr const char* kAudioNode = "AudioManager";

platform::SettingsStore& Store() {
    return platform::SettingsStore::Current();
}

}  // namespace

void SettingManager::OnCreate() {
    FindSources();
}

// The click source sits on the audio node itself and the music source on its first child. Sources
// already assigned are kept, so this can be called again whenever one is still missing.
void SettingManager::FindSources() {
    platform::Engine* engine = platform::Engine::current();
    platform::Node* audio = engine ? engine->FindNode(kAudioNode) : nullptr;
    if (!audio) return;
    if (!clickSound) clickSound = audio->GetComponent<platform::AudioSource>();
    platform::Node* first = audio->GetChild(0);
    if (!musicSound && first) musicSound = first->GetComponent<platform::AudioSource>();
}

void SettingManager::OnEnable() {
    ControllerSettings(true);
    SetSoundInSetting();
    SetMusicInSetting();
    // Only marked here: the level the device runs at is the start screen's choice until a press.
    MarkQuality(Store().GetInt(Keys::QualityValue));
}

platform::Slider* SettingManager::SliderOn(platform::Node* n, const char* what) const {
    auto* s = n ? n->GetComponent<platform::Slider>() : nullptr;
    if (!s) platform::LogWarning(std::string("SettingManager: no ") + what + " slider");
    return s;
}

// A picture index outside statusSprites is logged and the image keeps the picture it had, so a
// short list does not stop the rest of the panel.
void SettingManager::Mark(platform::UiImage* img, int sprite) {
    if (!img) return;
    if (sprite < 0 || sprite >= static_cast<int>(statusSprites.size())) {
        platform::LogWarning("SettingManager: no status picture " + std::to_string(sprite));
        return;
    }
    img->SetSprite(statusSprites[sprite]);
}

void SettingManager::ControllerSettings(bool isFromEnable) {
    // Every button goes to the unchosen picture first, so that only the one marked below stands
    // out.
    for (auto& img : controlImgs) Mark(img.get(), 1);
    if (isFromEnable) {
        // The stored number is the reverse of the member: 0 is tilt and 1 is buttons. A first run
        // therefore starts with buttons.
        isTiltCtrl = FirstRunInt(Keys::isTiltCtrl, 1) == 0;
    } else {
        const bool old = isTiltCtrl;
        isTiltCtrl = !old;
        // Flipping from tilt: old is true, isTiltCtrl becomes false, 1 is stored and
        // controlImgs[1] gets the chosen picture.
        Store().SetInt(Keys::isTiltCtrl, old ? 1 : 0);
    }
    const size_t chosen = isTiltCtrl ? 0 : 1;
    if (chosen < controlImgs.size()) Mark(controlImgs[chosen].get(), 0);
    SwitchCarCtrl(isTiltCtrl);
}

void SettingManager::SwitchCarCtrl(bool tilt) {
    platform::VehicleController::SelectControlScheme(tilt ? platform::ControlScheme::Gyro
                                                          : platform::ControlScheme::TouchScreen);
}

void SettingManager::SetSoundInSetting() {
    platform::Slider* slider = SliderOn(mySoundSlider.get(), "sound");
    if (!slider) return;
    // Set without notifying, so that filling in the panel does not count as the player moving the
    // slider. The source and the store then take the value the slider holds, which keeps all three
    // equal.
    slider->SetValueWithoutNotify(VelmorPkg::StoredVolume(Keys::SetSound));
    // The audio node may not have been there in OnCreate, so a missing source is looked for again.
    // Without one, the slider and the store are still brought into line.
    if (!clickSound) FindSources();
    if (platform::AudioSource* s = clickSound.get()) s->volume = slider->value;
    Store().SetFloat(Keys::SetSound, slider->value);
}

void SettingManager::SetMusicInSetting() {
    platform::Slider* slider = SliderOn(myMusicSlider.get(), "music");
    if (!slider) return;
    slider->SetValueWithoutNotify(VelmorPkg::StoredVolume(Keys::SetMusic));
    if (!musicSound) FindSources();
    if (platform::AudioSource* s = musicSound.get()) s->volume = slider->value;
    Store().SetFloat(Keys::SetMusic, slider->value);
}

void SettingManager::SetSound() {
    platform::Slider* slider = SliderOn(mySoundSlider.get(), "sound");
    if (!slider) return;
    // The choice is kept even while the click source is missing: it is the player's setting.
    if (platform::AudioSource* s = clickSound.get()) s->volume = slider->value;
    Store().SetFloat(Keys::SetSound, slider->value);
    SpreadVolumes();
}

void SettingManager::SetMusic() {
    platform::Slider* slider = SliderOn(myMusicSlider.get(), "music");
    if (!slider) return;
    if (platform::AudioSource* s = musicSound.get()) s->volume = slider->value;
    // Must come before SpreadVolumes, because the scene's handler works from the stored volumes;
    // the other way round it would spread the previous one.
    Store().SetFloat(Keys::SetMusic, slider->value);
    SpreadVolumes();
}

void SettingManager::SpreadVolumes() {
    platform::Engine* engine = platform::Engine::current();
    if (!engine) return;
    if (auto* handler = engine->FindComponent<VelmorPkg::AudiosHandler>())
        handler->SetAllAudioSourcesVolume(0.0f);
}

void SettingManager::GameQualitySettings(int value) {
    const int level = MarkQuality(value);
    // A level of -1 means there are no quality buttons, and the engine then keeps its level.
    // Otherwise the level is the held index, not the raw argument.
    if (level >= 0) platform::Application::SetQualityLevel(level);
}

int SettingManager::MarkQuality(int value) {
    const int count = static_cast<int>(qualitySettingImgs.size());
    // Has to return before the clamp below, whose upper bound would be -1 for an empty row.
    // Nothing is stored in this case.
    if (count == 0) {
        platform::LogWarning("SettingManager: no quality buttons");
        return -1;
    }
    // An index outside the row is pulled to the nearest button: with three buttons, 5 becomes 2
    // and -1 becomes 0. The held value is what gets stored, so a bad stored number is replaced as
    // soon as the panel is enabled.
    if (value < 0 || value >= count) {
        const int held = std::clamp(value, 0, count - 1);
        platform::LogWarning("SettingManager: quality " + std::to_string(value) + " is not one of the " +
                             std::to_string(count) + " buttons; using " + std::to_string(held));
        value = held;
    }
    Store().SetInt(Keys::QualityValue, value);
    for (auto& img : qualitySettingImgs) Mark(img.get(), 1);
    Mark(qualitySettingImgs[value].get(), 0);
    return value;
}

}  // namespace VelmorGameSet
