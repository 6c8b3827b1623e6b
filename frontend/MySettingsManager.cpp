/*
 * Keeps one settings overlay alive for the run and moves each choice between the settings store,
 * the widgets and the engine. PutData is the way in from the store: it loads the option ids into
 * members, and the three VisualSettings methods draw and apply whatever those members hold. A
 * button press goes the other way, changing the value first and then storing it. The race shares
 * the same canvas as its pause screen, so opening and closing also touch the listener volume and
 * the time scale. Restart and Home close the overlay only through the scene load's callback.
 */
#include "frontend/MySettingsManager.h"

#include <algorithm>

#include "audio/AudioManager.h"
#include "frontend/SceneLoad.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/store/settings_store.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace VelmorGameSet {

platform::Ref<MySettingsManager> MySettingsManager::Instance;

namespace {

// One chooser: the arrows stop at the ends, the label names the option shown. False (and a
// warning) when the option is not one of the names, so nothing is applied for it.
bool DrawChooser(const char* what, int id, const std::vector<std::string>& names, platform::UiText* label,
                 platform::Button* left, platform::Button* right) {
    // The arrows are set before the range check, so an option outside the names can still be
    // stepped back. With three names and id 7, left stays usable and right is off.
    const int count = static_cast<int>(names.size());
    if (left) left->SetInteractable(id != 0);
    if (right) right->SetInteractable(id < count - 1);
    if (id < 0 || id >= count) {
        platform::LogWarning(std::string("MySettingsManager: saved ") + what + " option " +
                             std::to_string(id) + " is not one of the " + std::to_string(count) + " names");
        // The label keeps its earlier text here, and the callers that test the result leave the
        // engine's setting alone.
        return false;
    }
    if (label) label->text = names[id];
    return true;
}

// One step of a chooser, held to its names (an option from a damaged store comes back in range).
int Step(int id, bool isLeft, const std::vector<std::string>& names) {
    // An empty list gives 0 rather than -1, because std::clamp needs a lower bound that is not
    // above the upper one. With three names, id 7 stepped left is 6, held to 2.
    const int last = std::max(static_cast<int>(names.size()) - 1, 0);
    return std::clamp(isLeft ? id - 1 : id + 1, 0, last);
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

// A second copy, such as one brought in by reloading a scene that contains the overlay, destroys
// its own node and leaves Instance pointing at the first.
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

// Looks the canvas up on first need and keeps it. A failed lookup is not remembered, so the next
// call tries again, and callers must accept null.
platform::Canvas* MySettingsManager::TakeCanvas() {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (!_canvas) platform::LogWarning("MySettingsManager: no Canvas on '" + node()->name() + "'");
    return _canvas.get();
}

void MySettingsManager::HandleSettingsCanvas(bool status) {
    // The flag is read afresh on each call, so a pause screen has to be closed while it is still
    // true. Were it cleared first, closing would skip the volume branch and the listener would
    // stay at 0.
    const bool inRace = MyGlobalValues::isGameplayScene;
    if (auto* title = titleText.get()) title->text = inRace ? "PAUSE" : "SETTINGS";
    if (auto* done = doneBtnObj.get()) done->SetActive(!inRace);
    if (auto* pauseBtns = pauseBtnsObj.get()) pauseBtns->SetActive(inRace);
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(status);
    // Runs on closing as well as opening, so the stored quality, controls and camera are applied
    // again both times.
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
    // Each id must be in its member before the matching VisualSettings call, which takes no
    // argument and reads the member. Graphics starts at option 1 on a first run, the other
    // choosers at 0.
    graphicsId = FirstRunInt(Keys::GraphicsStatus, 1);
    GraphicsVisualSettings();
    ctrlsId = FirstRunInt(Keys::CtrlsStatus, 0);
    CtrlsVisualSettings();
    camsId = FirstRunInt(Keys::CamsStatus, 0);
    CamsVisualSettings();
}

void MySettingsManager::SoundSettings() {
    Flip(Keys::SoundStatus, sound.get(), false);
}

void MySettingsManager::MusicSettings() {
    Flip(Keys::MusicStatus, music.get(), true);
}

void MySettingsManager::Flip(const char* key, platform::Node* pictures, bool isMusic) {
    auto& store = platform::SettingsStore::Current();
    // Any stored value other than 0 counts as on and flips to 0, so the result is always a valid
    // index for a pair of pictures.
    const int now = store.GetInt(key) == 0 ? 1 : 0;
    store.SetInt(key, now);
    if (pictures) {
        // ShowSwitchPicture only turns a picture on, so all of them go off first; otherwise the
        // old and new pictures would show together.
        for (const auto& child : pictures->children()) child->SetActive(false);
        ShowSwitchPicture(isMusic ? "music" : "sound", pictures, now);
    }
    if (VelmorPkg::AudioManager* audio = VelmorPkg::AudioManager::Instance.get()) {
        if (isMusic)
            audio->HandleMusic(now == 1);
        else
            audio->HandleSound(now == 1);
    }
}

void MySettingsManager::GraphicsSettings(bool isLeft) {
    // The member is stepped first because both the redraw and the store use it. From option 1, a
    // left press gives 0, which also disables the left arrow; a press at an end stores the same
    // option again.
    graphicsId = Step(graphicsId, isLeft, graphicsStr);
    GraphicsVisualSettings();
    platform::SettingsStore::Current().SetInt(Keys::GraphicsStatus, graphicsId);
}

void MySettingsManager::CtrlsSettings(bool isLeft) {
    ctrlsId = Step(ctrlsId, isLeft, ctrlsStr);
    CtrlsVisualSettings();
    platform::SettingsStore::Current().SetInt(Keys::CtrlsStatus, ctrlsId);
}

void MySettingsManager::CamsSettings(bool isLeft) {
    camsId = Step(camsId, isLeft, camsStr);
    CamsVisualSettings();
    platform::SettingsStore::Current().SetInt(Keys::CamsStatus, camsId);
}

void MySettingsManager::GraphicsVisualSettings() {
    if (DrawChooser("graphics", graphicsId, graphicsStr, graphicsSettingsText.get(), leftGraphicsBtn.get(),
                    rightGraphicsBtn.get()))
        platform::Application::SetQualityLevel(graphicsId);
}

void MySettingsManager::CtrlsVisualSettings() {
    // The result is ignored, unlike in the other two choosers: a scheme is selected even for an
    // option without a name, and everything but 1 means touch.
    DrawChooser("controls", ctrlsId, ctrlsStr, ctrlsSettingsText.get(), leftCtrlsBtn.get(),
                rightCtrlsBtn.get());
    platform::VehicleController::SelectControlScheme(ctrlsId == 1 ? platform::ControlScheme::Gyro
                                                                  : platform::ControlScheme::TouchScreen);
}

void MySettingsManager::CamsVisualSettings() {
    if (DrawChooser("camera", camsId, camsStr, camsSettingsText.get(), leftCamsBtn.get(), rightCamsBtn.get()))
        platform::ChaseCamera::SelectView(camsId);
}

void MySettingsManager::UpdateTitle(std::string str) {
    if (auto* title = titleText.get()) title->text = std::move(str);
}

void MySettingsManager::Close() {
    platform::Time::SetTimeScale(1.0f);
    HandleSettingsCanvas(false);
}

void MySettingsManager::Resume() {
    Close();
}

void MySettingsManager::Restart() {
    // With an empty scene name the routine logs a warning and ends, so the overlay stays open and
    // the game stays paused.
    LoadThenClose(MyGlobalValues::currentSceneName);
}

void MySettingsManager::Home() {
    LoadThenClose("VehicleSelection");
}

void MySettingsManager::LoadThenClose(const std::string& sceneName) {
    // The scene that comes next starts with time running and sound on.
    StartRoutine(LoadWhenItBuilds(sceneName, "MySettingsManager", [this] { Close(); }));
}

}  // namespace VelmorGameSet
