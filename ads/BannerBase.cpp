/*
 * Keeps one banner canvas alive across scene loads; a later copy destroys its own node before
 * touching anything else.
 */
#include "ads/BannerBase.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace VelmorPkg {

platform::Ref<BannerBase> BannerBase::Instance;

void BannerBase::OnCreate() {
    if (Instance && Instance.get() != this) {
        platform::Engine::Destroy(node());
        return;
    }
    Instance = this;
    if (platform::Engine* engine = platform::Engine::current()) engine->KeepAcrossLoads(node());
    canvas = node()->GetComponent<platform::Canvas>();
    if (!canvas) platform::LogWarning("BannerBase: no Canvas on '" + node()->name() + "'");
}

void BannerBase::ShowBannerBase(bool isShow) {
    // A node without a Canvas was already reported in OnCreate, so the call is then silently
    // ignored.
    if (platform::Canvas* c = canvas.get()) c->SetEnabled(isShow);
}

}  // namespace VelmorPkg
