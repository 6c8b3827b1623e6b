#include "frontend/MySettingsManager.h"

#include "platform/audio/audio_listener.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<MySettingsManager> MySettingsManager::Instance;

namespace {

// One chooser: the arrows stop at the ends, the label names the option shown.
void DrawChooser(const char* what, int id, const std::vector<std::string>& names, platform::UiText* label,
                 platform::Button* left, platform::Button* right) {
    const int count = static_cast<int>(names.size());
    if (left) left->SetInteractable(id != 0);
    if (right) right->SetInteractable(id < count - 1);
    if (id < 0 || id >= count) {
        platform::LogWarning(std::string("MySettingsManager: saved ") + what + " option " +
                             std::to_string(id) + " is not one of the " + std::to_string(count) + " names");
        return;
    }
    if (label) label->text = names[id];
}

// Shows the switch picture for the saved value; the other pictures stay as they are.
void ShowSwitchPicture(const char* what, platform::Node* pictures, int value) {
    if (!pictures) return;
    platform::Node* picture = pictures->GetChild(value);
    if (!picture) {
        platform::LogWarning(std::string("MySettingsManager: no picture ") + std::to_string(value) +
                             " under the " + what + " switch '" + pictures->name() + "'");
        return;
    }
    picture->SetActive(true);
}

}  // namespace

void MySettingsManager::OnCreate() {
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void MySettingsManager::OnEnable() {
    PutData();
}

void MySettingsManager::OnStart() {
    TakeCanvas();
}

platform::Canvas* MySettingsManager::TakeCanvas() {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (!_canvas) platform::LogWarning("MySettingsManager: no Canvas on '" + node()->name() + "'");
    return _canvas.get();
}

void MySettingsManager::HandleSettingsCanvas(bool status) {
    const bool inRace = MyGlobalValues::isGameplayScene;
    if (auto* title = titleText.get()) title->text = inRace ? "PAUSE" : "SETTINGS";
    if (auto* done = doneBtnObj.get()) done->SetActive(!inRace);
    if (auto* pauseBtns = pauseBtnsObj.get()) pauseBtns->SetActive(inRace);
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(status);
    PutData();
    if (!status) platform::Time::SetTimeScale(1.0f);
    if (inRace) {
        platform::AudioListener::SetVolume(status ? 0.0f : 1.0f);
        platform::Log("MySettingsManager: listener volume " +
                      std::to_string(platform::AudioListener::volume()));
    }
}

void MySettingsManager::PutData() {
    ShowSwitchPicture("sound", sound.get(), FirstRunInt(Keys::SoundStatus, 0));
    ShowSwitchPicture("music", music.get(), FirstRunInt(Keys::MusicStatus, 0));
    graphicsId = FirstRunInt(Keys::GraphicsStatus, 1);
    GraphicsVisualSettings();
    ctrlsId = FirstRunInt(Keys::CtrlsStatus, 0);
    CtrlsVisualSettings();
    camsId = FirstRunInt(Keys::CamsStatus, 0);
    CamsVisualSettings();
}

void MySettingsManager::GraphicsVisualSettings() {
    DrawChooser("graphics", graphicsId, graphicsStr, graphicsSettingsText.get(), leftGraphicsBtn.get(),
                rightGraphicsBtn.get());
}

void MySettingsManager::CtrlsVisualSettings() {
    DrawChooser("controls", ctrlsId, ctrlsStr, ctrlsSettingsText.get(), leftCtrlsBtn.get(),
                rightCtrlsBtn.get());
    platform::VehicleController::SelectControlScheme(ctrlsId == 1 ? platform::ControlScheme::Gyro
                                                                  : platform::ControlScheme::TouchScreen);
}

void MySettingsManager::CamsVisualSettings() {
    DrawChooser("camera", camsId, camsStr, camsSettingsText.get(), leftCamsBtn.get(), rightCamsBtn.get());
}

}  // namespace VelmorGameSet
