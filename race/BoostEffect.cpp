#include "race/BoostEffect.h"

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/render/render_data.h"
#include "state/Helpers.h"

namespace VelmorGameSet {

void BoostEffect::OnCreate() {
    counter = RandomWhole(0, static_cast<int>(boostTextures.size()));
    if (boostTextures.empty()) return;
    auto material = platform::Assets::Find<platform::Material>(mat);
    if (!material) {
        platform::LogWarning("BoostEffect: no material named '" + mat + "'");
        return;
    }
    material->textureName = boostTextures[static_cast<size_t>(counter)];
}

}  // namespace VelmorGameSet
