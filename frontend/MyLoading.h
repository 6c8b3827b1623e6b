// MyLoading: the loading overlay of the newer menus and the race. One lives for the whole run;
// it loads the next scene in the background, shows the progress on a bar and a label, and lets
// the new scene take over when loading is nearly done. The new scene hides it (HideCanvas).
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace VelmorGameSet {

class MyLoading : public platform::Behaviour {
public:
    static platform::Ref<MyLoading> Instance;

    platform::Ref<platform::UiImage> loadingBar;
    platform::Ref<platform::UiText> loadingPerctText;

    // Shows the overlay and loads `sceneName` in place of the open scenes.
    void ShowLoading(std::string sceneName);
    void HideCanvas();

    // The load the overlay is following; null before the first one.
    const std::shared_ptr<platform::AsyncLoad>& currentLoad() const { return load_; }
    // "Loading : " then progress x 100 with the digits it needs (0.5 -> "Loading : 50%").
    static std::string ProgressText(float progress);

    void OnCreate() override;
    void OnStart() override;

private:
    platform::Routine LoadingRoutine(std::string sceneName);
    platform::Canvas* TakeCanvas();

    platform::Ref<platform::Canvas> _canvas;
    std::shared_ptr<platform::AsyncLoad> load_;
};

}  // namespace VelmorGameSet
