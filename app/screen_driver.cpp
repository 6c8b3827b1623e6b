#include "app/screen_driver.h"

#include <algorithm>
#include <charconv>

#include "app/scenario_runner.h"
#include "platform/ads/ad_network.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace velmor {

using namespace platform;

namespace {

constexpr const char* kAdsLoading = "/AdsLoadCanvas";
constexpr const char* kRatePrompt = "/RateCanvas";
constexpr const char* kRateLater = "/RateCanvas/Panel/Later";

}  // namespace

Node* ScreenDriver::At(const std::string& path) {
    Engine* engine = Engine::current();
    std::string ignored;
    return engine ? ScenarioRunner::FindPath(*engine, path, ignored) : nullptr;
}

int ScreenDriver::OneActiveChild(const std::string& path) {
    Node* list = At(path);
    if (!list) return -1;
    int shown = -1;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->GetChild(i)->activeSelf()) {
            if (shown >= 0) return -1;
            shown = i;
        }
    return shown;
}

bool ScreenDriver::Shown(const std::string& path) {
    Node* n = At(path);
    return n && n->activeInHierarchy();
}

bool ScreenDriver::CanvasOn(const std::string& path) {
    Node* n = At(path);
    Canvas* c = n ? n->GetComponent<Canvas>() : nullptr;
    return c && n->activeInHierarchy() && c->enabled();
}

std::string ScreenDriver::TextAt(const std::string& path) {
    return UiSystem::ReadText(At(path)).value_or("");
}

std::optional<int> ScreenDriver::Number(const std::string& text) {
    int v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

namespace {

bool Within(const Node* n, const Node* root) {
    return n && (n == root || n->IsChildOf(root));
}

// Whether a touch on the middle of `n` reaches it: lands on it or inside it, or is taken by it.
// A touch that only reaches something underneath (a list's background behind a card scrolled out
// of view) does not. `landsOn` is what it lands on; `onCanvas` is false when `n` is not on a
// shown canvas at all.
bool Reaches(Node* n, Node*& landsOn, bool& onCanvas) {
    UiSystem* ui = UiSystem::Ensure();
    const std::optional<UiRect> r = ui && n ? ui->ScreenRectOf(n) : std::nullopt;
    onCanvas = r.has_value();
    landsOn = nullptr;
    if (!r) return false;
    const UiSystem::Hit hit = ui->HitTest(r->center());
    landsOn = hit.target;
    return Within(hit.target, n) || Within(hit.handler, n);
}

}  // namespace

bool ScreenDriver::Touchable(const std::string& path) {
    Node* n = At(path);
    Node* lands = nullptr;
    bool onCanvas = false;
    return n && n->activeInHierarchy() && Reaches(n, lands, onCanvas);
}

double ScreenDriver::Now() const {
    Engine* engine = Engine::current();
    return engine ? engine->unscaledTime() : 0.0;
}

double ScreenDriver::Draw(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
}

int ScreenDriver::DrawInt(int lo, int hiInclusive) {
    return std::uniform_int_distribution<int>(lo, hiInclusive)(random_);
}

void ScreenDriver::ThinkFor(double lo, double hi) {
    nextAt_ = std::max(nextAt_, Now() + Draw(lo, hi));
}

void ScreenDriver::GiveUp(const std::string& why) {
    if (stuck_) return;
    stuck_ = true;
    LogError("Autoplay: " + why + " (scene \"" + scene_ + "\")");
}

bool ScreenDriver::Tap(const std::string& path, double thinkAfter) {
    Node* n = At(path);
    if (!n || !n->activeInHierarchy()) {
        GiveUp("no button shown at " + path);
        return false;
    }
    if (Button* b = n->GetComponent<Button>(); b && !b->interactable) {
        GiveUp("the button at " + path + " is not interactable");
        return false;
    }
    Node* lands = nullptr;
    bool onCanvas = false;
    if (!Reaches(n, lands, onCanvas) && onCanvas) {
        GiveUp("the button at " + path + " is covered: a touch there lands on " +
               (lands ? "'" + lands->name() + "'" : std::string("nothing that takes touches")));
        return false;
    }
    UiSystem* ui = UiSystem::Ensure();
    std::string error;
    if (!ui || !ui->TouchDownOn(n, error)) {
        GiveUp("cannot touch " + path + ": " + error);
        return false;
    }
    held_ = n;
    phase_ = Phase::Release;
    // A player looks at the screen a moment before the next press.
    nextAt_ = Now() + Draw(0.3, 0.6) + thinkAfter;
    return true;
}

bool ScreenDriver::Drag(const std::string& path, Vec2 by, double seconds) {
    Node* n = At(path);
    UiSystem* ui = UiSystem::Ensure();
    std::string error;
    if (!n || !n->activeInHierarchy() || !ui || !ui->TouchDownOn(n, error)) {
        GiveUp("cannot drag " + path + (error.empty() ? "" : ": " + error));
        return false;
    }
    // Reference pixels of the 1280 x 800 layout to this screen's pixels.
    dragBy_ = Vec2(by.x * static_cast<float>(Application::screenWidth()) / ScenarioRunner::kReferenceWidth,
                   by.y * static_cast<float>(Application::screenHeight()) / ScenarioRunner::kReferenceHeight);
    dragStart_ = Now();
    dragSeconds_ = std::max(seconds, 1e-3);
    phase_ = Phase::Dragging;
    nextAt_ = Now() + seconds + Draw(0.3, 0.6);
    return true;
}

void ScreenDriver::Await(const std::string& what, std::function<bool()> reached, double timeout) {
    awaiting_ = what;
    reached_ = std::move(reached);
    deadline_ = Now() + timeout;
}

bool ScreenDriver::Loading() const {
    return CanvasOn(kAdsLoading);
}

void ScreenDriver::OnAfterLateUpdate() {
    Engine* engine = Engine::current();
    if (!engine) return;
    UiSystem* ui = UiSystem::Current();
    std::string ignored;
    if (phase_ == Phase::Release) {
        // The element may be gone (a press that changed the scene): the finger lifts where it is.
        if (ui) ui->TouchUpOn(held_.get(), ignored);
        held_ = nullptr;
        phase_ = Phase::Think;
        return;
    }
    if (phase_ == Phase::Dragging) {
        const float t = static_cast<float>(std::min((Now() - dragStart_) / dragSeconds_, 1.0));
        if (ui) ui->TouchMoveBy(dragBy_ * t, ignored);
        if (t >= 1.0f) {
            if (ui) ui->TouchUpOn(nullptr, ignored);
            phase_ = Phase::Think;
        }
        return;
    }
    if (stuck_ || done()) return;

    // An advert covers the screen: a player waits for it, or closes it once it may be closed.
    AdNetwork& ads = AdNetwork::Instance();
    if (auto show = ads.CurrentShow()) {
        if (show->format == AdFormat::Rewarded && show->watchedToEnd) OnVideoWatched();
        const bool closable = show->format == AdFormat::Rewarded ? show->watchedToEnd : show->elapsed >= 2.0;
        if (!ads.settings().autoClose && show->closeButtonVisible && closable) ads.Close();
        return;
    }

    const std::string now = engine->activeSceneName();
    const bool reloaded = !sceneRoots_.empty() && std::none_of(sceneRoots_.begin(), sceneRoots_.end(),
                                                               [](const Ref<Node>& r) { return r.get(); });
    if (now != scene_ || reloaded) {
        const std::string from = scene_;
        scene_ = now;
        sceneRoots_.clear();
        if (Scene* active = engine->activeScene())
            for (const auto& root : active->roots()) sceneRoots_.emplace_back(root.get());
        sceneSince_ = Now();
        ++scenesEntered_;
        ThinkFor(0.5, 1.0);
        EnterScene(from, now);
    }

    if (!awaiting_.empty()) {
        if (reached_ && reached_()) {
            awaiting_.clear();
            reached_ = nullptr;
        } else if (Now() > deadline_) {
            GiveUp("waited in vain for " + awaiting_);
            return;
        } else {
            return;
        }
    }
    if (Now() < nextAt_) return;

    if (inScene() > SceneLimit(now)) {
        GiveUp("no way on after " + std::to_string(static_cast<int>(inScene())) + " s");
        return;
    }
    // While a loading screen is up the next screen is on its way, and while the advert overlay
    // is up an advert is.
    if (Loading()) return;
    // The rate prompt sits over any screen; the driver never leaves the game for the store.
    if (CanvasOn(kRatePrompt)) {
        if (Tap(kRateLater))
            Await(
                "Later to close the rate prompt", [] { return !CanvasOn(kRatePrompt); }, 5);
        return;
    }
    Act(now);
}

}  // namespace velmor
