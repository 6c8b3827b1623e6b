// MySettingsManager: the settings overlay of the newer menus, kept for the whole run. In the
// menus it is the settings screen; in the race the same overlay is the pause screen (resume,
// restart, home) and silences the game while it is open. Sound and music switches, and three
// choosers: graphics (the engine's quality level), controls (touch buttons or tilt) and camera
// (the chase camera's near or far view). The stored choices take effect whenever it redraws.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MySettingsManager : public platform::Behaviour {
public:
    static platform::Ref<MySettingsManager> Instance;

    platform::Ref<platform::UiText> titleText;
    platform::Ref<platform::Node> sound;  // child index = "SoundStatus"
    platform::Ref<platform::Node> music;  // child index = "MusicStatus"
    platform::Ref<platform::UiText> graphicsSettingsText;
    platform::Ref<platform::Button> leftGraphicsBtn;
    platform::Ref<platform::Button> rightGraphicsBtn;
    std::vector<std::string> graphicsStr;  // in quality-level order
    int graphicsId = 0;
    platform::Ref<platform::UiText> ctrlsSettingsText;
    platform::Ref<platform::Button> leftCtrlsBtn;
    platform::Ref<platform::Button> rightCtrlsBtn;
    std::vector<std::string> ctrlsStr;  // index 1 is tilt
    int ctrlsId = 0;
    platform::Ref<platform::UiText> camsSettingsText;
    platform::Ref<platform::Button> leftCamsBtn;
    platform::Ref<platform::Button> rightCamsBtn;
    std::vector<std::string> camsStr;
    int camsId = 0;
    platform::Ref<platform::Node> doneBtnObj;    // shown in the menus
    platform::Ref<platform::Node> pauseBtnsObj;  // resume, restart and home, shown in the race

    // Opens (true) or closes the overlay, as the settings screen in the menus or the pause
    // screen in the race. Opening leaves the time scale alone; closing sets it to 1.
    void HandleSettingsCanvas(bool status);
    // Redraws the overlay from the saved settings, writing the first-run values when missing.
    void PutData();
    // Flip a switch: store it and mute or unmute through the audio manager.
    void SoundSettings();
    void MusicSettings();
    // Step a chooser one option left or right (stopping at the ends) and store it.
    void GraphicsSettings(bool isLeft);
    void CtrlsSettings(bool isLeft);
    void CamsSettings(bool isLeft);
    // Redraw one chooser and apply its option: the quality level, the control scheme (tilt for
    // option 1, touch buttons otherwise), the chase camera's view.
    void GraphicsVisualSettings();
    void CtrlsVisualSettings();
    void CamsVisualSettings();
    void UpdateTitle(std::string str);
    // The pause buttons. Restart reloads the race's environment scene; Home goes to the vehicle
    // selection; both through the loading overlay when there is one. The overlay closes and time
    // runs again only once the next scene is known to build; a load that fails is logged and
    // leaves the game paused under the overlay.
    void Resume();
    void Restart();
    void Home();

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;

private:
    platform::Canvas* TakeCanvas();
    void Flip(const char* key, platform::Node* pictures, bool isMusic);
    void Close();
    void LoadThenClose(const std::string& sceneName);

    platform::Ref<platform::Canvas> _canvas;
};

}  // namespace VelmorGameSet
