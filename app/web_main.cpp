// The browser build's entry: the same start-up as the desktop window, with the browser owning the
// loop (one Step per animation frame). The game lives on the heap: main returns at once and the
// page keeps running it.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/app_options.h"
#include "app/autoplay.h"
#include "app/menu_driver.h"
#include "app/runtime.h"
#include "app/window_app.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/input/input_feed.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_system.h"
#include "state/Helpers.h"
#include "state/MyGlobalValues.h"

using namespace velmor;

namespace {

struct WebGame {
    AppOptions options;
    platform::Engine engine;
    WindowLoop loop{engine};
    bool paused = false;
    bool running = false;
    bool firstFrameShown = false;
    // What the saved-settings files looked like at the last copy to the browser's storage.
    long long savedStamp = -1;
};

WebGame* g_game = nullptr;

// Copies the in-memory file system's data folder to the browser's storage (IndexedDB). The page
// queues a second copy when one is under way, so the last change always lands.
void SyncStorage() {
    EM_ASM({
        if (Module.velmorSyncStorage) Module.velmorSyncStorage();
    });
}

// Size and modification time of the settings files: changes when a committed change reached them.
long long SettingsStamp() {
    const std::string& path = platform::SettingsStore::Current().path();
    if (path.empty()) return 0;
    long long stamp = 0;
    for (const char* suffix : {"", "-wal"}) {
        struct stat st {};
        if (::stat((path + suffix).c_str(), &st) == 0)
            stamp = stamp * 1000003 + static_cast<long long>(st.st_size) * 31 +
                    static_cast<long long>(st.st_mtime);
    }
    return stamp;
}

void SyncIfChanged(WebGame& game) {
    const long long stamp = SettingsStamp();
    if (stamp == game.savedStamp) return;
    game.savedStamp = stamp;
    SyncStorage();
}

void Frame(void* arg) {
    WebGame& game = *static_cast<WebGame*>(arg);
    if (game.paused || !game.running) return;
    if (!game.loop.Step()) {
        game.running = false;
        game.loop.Close();
        emscripten_cancel_main_loop();
        SyncStorage();
        EM_ASM(
            {
                if (Module.velmorStopped) Module.velmorStopped($0);
            },
            platform::Application::exitCode());
        return;
    }
    if (!game.firstFrameShown) {
        game.firstFrameShown = true;
        EM_ASM({
            if (Module.velmorFirstFrame) Module.velmorFirstFrame();
        });
    }
    SyncIfChanged(game);
}

}  // namespace

extern "C" {

// The page was hidden (1) or shown again (0): no frames while hidden, and the saved settings are
// copied out at once, since a hidden page may be closed without another word.
EMSCRIPTEN_KEEPALIVE void velmor_web_set_hidden(int hidden) {
    if (!g_game) return;
    const bool was = g_game->paused;
    g_game->paused = hidden != 0;
    if (g_game->paused) {
        g_game->savedStamp = SettingsStamp();
        SyncStorage();
    } else if (was) {
        g_game->loop.ResetClock();
    }
}

// The device's acceleration including gravity, in g, already turned to the screen's axes
// (x right, y up, z out of the screen).
EMSCRIPTEN_KEEPALIVE void velmor_web_set_tilt(double x, double y, double z) {
    platform::InputFeed::SetTilt(
        platform::Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
}

// Read-only views for the page test: what the game shows, where, and what it saved.

// Draws of the game's random ranges, to compare with the desktop build's: reseeds first when
// `reseed` is set, otherwise goes on from the last draw. Changes the game's draws: tests only.
EMSCRIPTEN_KEEPALIVE const char* velmor_web_random_probe(double seed, int reseed, int min, int max,
                                                         int count) {
    static std::string out;
    out.clear();
    if (reseed) platform::Random::Seed(static_cast<uint64_t>(seed));
    for (int i = 0; i < count && i < 64; ++i) {
        if (i) out += ',';
        out += std::to_string(platform::Random::Range(min, max));
    }
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE int velmor_web_frame_count() {
    return g_game ? static_cast<int>(g_game->engine.frameCount()) : 0;
}

EMSCRIPTEN_KEEPALIVE const char* velmor_web_scene() {
    static std::string name;
    name = g_game ? g_game->engine.activeSceneName() : std::string();
    return name.c_str();
}

// 1 active, 0 inactive, -1 no such node.
EMSCRIPTEN_KEEPALIVE int velmor_web_node_active(const char* path) {
    platform::Node* n = g_game && path ? g_game->engine.FindByPath(path) : nullptr;
    return n ? (n->activeInHierarchy() ? 1 : 0) : -1;
}

// The label text on the node at `path`, or null when it has none.
EMSCRIPTEN_KEEPALIVE const char* velmor_web_text(const char* path) {
    static std::string text;
    platform::Node* n = g_game && path ? g_game->engine.FindByPath(path) : nullptr;
    std::optional<std::string> t = n ? platform::UiSystem::ReadText(n) : std::nullopt;
    if (!t) return nullptr;
    text = *t;
    return text.c_str();
}

// The node's rectangle on screen in drawable pixels (x, y from the top left, width, height);
// 0 when it is not on a shown canvas.
EMSCRIPTEN_KEEPALIVE int velmor_web_rect(const char* path, float* out) {
    platform::Node* n = g_game && path ? g_game->engine.FindByPath(path) : nullptr;
    platform::UiSystem* ui = platform::UiSystem::Current();
    if (!n || !ui || !out) return 0;
    std::optional<platform::UiRect> r = ui->ScreenRectOf(n);
    if (!r) return 0;
    out[0] = r->x;
    out[1] = r->y;
    out[2] = r->width;
    out[3] = r->height;
    return 1;
}

// The player's result once a race is over, as the desktop autoplay's line gives it.
EMSCRIPTEN_KEEPALIVE const char* velmor_web_race_result() {
    static std::string line;
    using VelmorGameSet::MyGlobalValues;
    line = "position=" + std::to_string(MyGlobalValues::positionStatus) +
           " time=" + VelmorGameSet::ClockText(MyGlobalValues::playerInfo.playerTime);
    return line.c_str();
}

// The tilt the game's input reads, "x,y,z" in g, and whether it comes from the device.
EMSCRIPTEN_KEEPALIVE const char* velmor_web_tilt() {
    static std::string text;
    const platform::Vec3 t = platform::Input::tilt();
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3f,%.3f,%.3f,%d", static_cast<double>(t.x), static_cast<double>(t.y),
                  static_cast<double>(t.z), platform::Input::hasAccelerometer() ? 1 : 0);
    text = buf;
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int velmor_web_saved_int(const char* key) {
    return key ? platform::SettingsStore::Current().GetInt(key) : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
    g_game = new WebGame();  // lives as long as the page
    WebGame& game = *g_game;
    int code = 0;
    if (!ParseOptions(argc, argv, game.options, code)) return code;
    std::string error;
    if (!SetUpRuntime(game.options, game.engine, error)) {
        platform::LogError(error);
        return 1;
    }
    const AppOptions& o = game.options;
    if (o.autoplay && o.race.empty() && o.scene.empty() && o.menuSet == "b") {
        // As in the desktop window: the driver plays the menus too, printing a line per race.
        MenuDriver& driver = MenuDriver::Install(game.engine, {o.races, o.laps, o.seed.value_or(1)});
        driver.onRace = [&driver](const RaceOutcome& r) {
            std::printf("%s\n", r.Line().c_str());
            std::fflush(stdout);
            if (driver.done()) platform::Application::Quit(0);
        };
    } else if (o.autoplay) {
        InstallAutoplayDriver(game.engine);
    }
    if (!StartFirstScene(game.engine, game.options)) return 1;
    if (!game.loop.Open(game.options)) return 1;
    // The page may ask for fixed 1/60 s frames (the desktop's headless runs use them).
    if (EM_ASM_INT({ return Module.velmorFixedStep ? 1 : 0; })) game.loop.SetFixedStep(1.0f / 60.0f);
    game.savedStamp = SettingsStamp();
    game.running = true;
    emscripten_set_main_loop_arg(Frame, g_game, 0, 0);
    return 0;
}
