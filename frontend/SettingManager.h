// SettingManager: the settings panel of the older menus. Two volume sliders (sounds and music,
// stored as "SetSound" and "SetMusic"), tilt or touch buttons for steering ("isTiltCtrl": 1 means
// buttons), and a row of quality buttons ("QualityValue"). The audio node's two sources follow
// the sliders at once, and the scene's volume handler brings the stored volumes to every source.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/ui/ui_image.h"

namespace platform {
class Slider;
}

namespace VelmorGameSet {

class SettingManager : public platform::Behaviour {
public:
    platform::Ref<platform::Node> myMusicSlider;
    platform::Ref<platform::Node> mySoundSlider;
    std::vector<platform::Ref<platform::UiImage>> controlImgs;  // [0] tilt, [1] buttons
    std::vector<platform::Ref<platform::UiImage>> qualitySettingImgs;
    std::vector<std::string> statusSprites;  // [0] chosen, [1] not chosen
    platform::Ref<platform::AudioSource> clickSound;
    platform::Ref<platform::AudioSource> musicSound;
    bool isTiltCtrl = false;

    // On enable: reads the stored choice (writing buttons when missing); otherwise flips it.
    void ControllerSettings(bool isFromEnable);
    void SetSoundInSetting();
    void SetMusicInSetting();
    // The sliders' change handlers.
    void SetSound();
    void SetMusic();
    // A quality button: marks and stores it, and sets the engine's quality level to it.
    void GameQualitySettings(int value);
    // Applies a steering choice to the vehicle package without storing it.
    void SwitchCarCtrl(bool isTiltCtrl);

    void OnCreate() override;
    void OnEnable() override;

private:
    platform::Slider* SliderOn(platform::Node* n, const char* what) const;
    void FindSources();
    void Mark(platform::UiImage* img, int sprite);
    void SpreadVolumes();
    // Marks and stores a quality index held to the row of buttons; the index used, or -1.
    int MarkQuality(int value);
};

}  // namespace VelmorGameSet
