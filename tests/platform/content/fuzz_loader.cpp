// libFuzzer entry for the content loader: any bytes as a scene file. A load either builds a
// tree, which then enters a scene, runs frames, its action lists and builds its meshes, or fails
// with one printable line naming the file and builds nothing. Anything else aborts. The engine's
// own meshes, colliders, bodies, paths and UI are registered beside the test types, so what they
// generate from content is reached too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content_test_types.h"
#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/path/path_types.h"
#include "platform/physics/physics_types.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_types.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_types.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once and never freed: they outlive every input, and static teardown order would
    // otherwise free the object table before the engine.
    static Engine* engine = [] {
        SetLogEcho(false);
        contenttest::RegisterContentTestTypes();
        Registry& reg = Registry::Global();
        RegisterRenderTypes(reg);
        RegisterPhysicsTypes(reg);
        RegisterPathTypes(reg);
        RegisterUiTypes(reg);
        return new Engine();
    }();
    static ContentSystem* library = new ContentSystem(CONTENT_FIXTURES);

    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<Node>> roots;
    std::string error;
    BuildOptions options;
    options.library = library;
    const bool ok = BuildScene(text, "fuzz.json", roots, error, options);
    if (!ok) {
        bool printable = true;
        for (unsigned char c : error) printable &= c >= 0x20 && c < 0x7F;
        if (error.empty() || error.find("fuzz.json") == std::string::npos || !printable || !roots.empty() ||
            error.size() > 4096) {
            std::fprintf(stderr, "content loader broke its contract: ok=%d roots=%zu error=%s\n", ok,
                         roots.size(), error.c_str());
            std::abort();
        }
        return 0;
    }
    Scene* scene = engine->CreateScene("Fuzz");
    for (auto& r : roots) scene->AddRoot(std::move(r));
    engine->Frame();
    for (auto* probe : engine->FindComponents<contenttest::Probe>()) probe->onPress.Run(probe->node());
    for (auto* button : engine->FindComponents<Button>()) button->Click();
    for (auto* renderer : engine->FindComponents<MeshRenderer>()) renderer->meshData();
    engine->Frame();
    // Back to an empty scene, so the next input never sees this one's nodes.
    engine->CreateScene("Empty");
    engine->Frame();
    return 0;
}
