/*
 * Copies a scene's fog into the application-wide fog on enable, and picks which settings component
 * speaks for the loaded scenes.
 */
#include "platform/render/render_settings.h"

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform {

RenderSettings* RenderSettings::Current() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    RenderSettings* any = nullptr;
    RenderSettings* active = nullptr;
    for (RenderSettings* s : e->FindComponents<RenderSettings>()) {
        // Later finds overwrite earlier ones, so among several candidates the last in the list
        // wins in both slots.
        any = s;
        if (s->node() && s->node()->scene() == e->activeScene()) active = s;
    }
    return active ? active : any;
}

void RenderSettings::OnEnable() {
    ApplyFog();
}

void RenderSettings::ApplyFog() {
    FogSettings& f = Application::fog();
    f.enabled = fog;
    f.r = fogColor.x;
    f.g = fogColor.y;
    f.b = fogColor.z;
    f.start = fogStart;
    f.end = fogEnd;
}

}  // namespace platform
