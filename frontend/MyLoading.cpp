/*
 * Loads a scene behind an overlay that survives the change, with a bar and a percentage.
 * ShowLoading enables the canvas and starts LoadingRoutine, which follows the load frame by frame.
 * After a successful load the overlay stays up until the new screen calls HideCanvas, so each
 * screen opened this way has to do so.
 */
#include "frontend/MyLoading.h"

#include <charconv>

#include "platform/core/engine.h"
#include "platform/core/float_chars.h"
#include "platform/core/log.h"

namespace VelmorGameSet {

platform::Ref<MyLoading> MyLoading::Instance;

void MyLoading::OnCreate() {
    // The first copy wins here, unlike Loading, where the newest one takes over Instance.
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
}

void MyLoading::OnStart() {
    TakeCanvas();
}

platform::Canvas* MyLoading::TakeCanvas() {
    if (!_canvas) _canvas = node()->GetComponent<platform::Canvas>();
    if (!_canvas) platform::LogWarning("MyLoading: no Canvas on '" + node()->name() + "'");
    return _canvas.get();
}

void MyLoading::ShowLoading(std::string sceneName) {
    if (sceneName.empty()) {
        platform::LogWarning("MyLoading: no scene name to load");
        return;
    }
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(true);
    StartRoutine(LoadingRoutine(std::move(sceneName)));
}

void MyLoading::HideCanvas() {
    if (platform::Canvas* canvas = TakeCanvas()) canvas->SetEnabled(false);
}

std::string MyLoading::ProgressText(float progress) {
    // Shortest digits that read back as the same float: 0.9 x 100 shows as 90, not 89.99999.
    const float percent = progress * 100.0f;
    char digits[64];
    // Fixed format keeps very small values from showing with an exponent. A progress of 0.5 gives
    // "Loading : 50%"; if the conversion fails, the number shown is 0.
    auto [end, ec] = platform::FloatToChars(digits, digits + sizeof digits, percent, std::chars_format::fixed);
    std::string number = ec == std::errc() ? std::string(digits, end) : std::string("0");
    return "Loading : " + number + "%";
}

platform::Routine MyLoading::LoadingRoutine(std::string sceneName) {
    // Gives the overlay just enabled a frame to appear before the load begins.
    co_await platform::NextFrame();
    platform::Engine* engine = platform::Engine::current();
    if (!engine) co_return;
    std::shared_ptr<platform::AsyncLoad> load = engine->LoadSceneAsync(sceneName);
    // Holds the new scene back until the loop below has seen progress reach 0.9; if that test
    // never allowed it, the scene would not be activated.
    load->allowActivation = false;
    load_ = load;
    while (!load->isDone) {
        if (auto* bar = loadingBar.get()) bar->SetFillAmount(load->progress);
        if (auto* label = loadingPerctText.get()) label->text = ProgressText(load->progress);
        if (load->progress >= 0.9f) load->allowActivation = true;
        co_await platform::NextFrame();
    }
    if (load->failed) {
        // Nothing will come to hide the overlay: leave the player on the screen they were on.
        platform::LogError("MyLoading: could not load '" + sceneName + "'");
        HideCanvas();
    }
}

}  // namespace VelmorGameSet
