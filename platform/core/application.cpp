/*
 * Holds application-wide settings in a single AppState that every method reaches through S(). Most
 * calls only record or return a value; quitting, for instance, sets a flag for others to poll.
 * Screenshots and links go out through installed handlers, and a forced collection runs the
 * registered trimmers.
 */
#include "platform/core/application.h"

#include <unistd.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {
namespace {
// Returns 0 when the system cannot tell. The product is widened first so it cannot overflow a
// 32-bit long: 2097152 pages of 4096 bytes give 8192 MB.
int RealMemoryMB() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<int>((static_cast<long long>(pages) * size) / (1024 * 1024));
}

struct AppState {
    bool quit = false;
    int exitCode = 0;
    bool editor = false;
    int memoryOverride = 0;
    // Index into qualityNames(), so 2 is "Medium".
    int quality = 2;
    FogSettings fog;
    int width = 1280, height = 800;
    bool fullScreen = false;
    int targetFps = -1;
    int vsync = 1;
    int sleepTimeout = -2;  // system setting
    bool autoCollect = true;
    int forced = 0;
    std::vector<std::function<void()>> trimmers;
    Application::ScreenshotFn screenshot;
    Application::OpenUrlFn openUrl;
    std::vector<std::string> opened;
    std::string identifier = "com.velmor.offroad";
};
// Built on first use, so code running during static initialization can already call the facade.
AppState& S() {
    static AppState s;
    return s;
}
}  // namespace

// Only the first request is logged, but a later one still replaces the exit code. ResetQuit makes
// the next request log again.
void Application::Quit(int code) {
    if (!S().quit) Log("Application: quit requested (status " + std::to_string(code) + ")");
    S().quit = true;
    S().exitCode = code;
}
bool Application::quitRequested() { return S().quit; }
int Application::exitCode() { return S().exitCode; }
void Application::ResetQuit() {
    S().quit = false;
    S().exitCode = 0;
}

bool Application::isEditor() { return S().editor; }
void Application::SetEditor(bool on) { S().editor = on; }

int Application::systemMemorySize() { return S().memoryOverride > 0 ? S().memoryOverride : RealMemoryMB(); }
void Application::OverrideSystemMemorySize(int mb) { S().memoryOverride = mb; }

std::vector<std::string> Application::qualityNames() {
    return {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
}
int Application::qualityLevel() { return S().quality; }
// Clamps to the list of names: with six of them, 9 becomes 5 and -1 becomes 0.
void Application::SetQualityLevel(int level) {
    int n = static_cast<int>(qualityNames().size());
    S().quality = level < 0 ? 0 : (level >= n ? n - 1 : level);
}

FogSettings& Application::fog() { return S().fog; }

int Application::screenWidth() { return S().width; }
int Application::screenHeight() { return S().height; }
bool Application::fullScreen() { return S().fullScreen; }
// A width or height of zero or less keeps the current one; the full-screen flag is applied
// regardless.
void Application::SetResolution(int w, int h, bool fs) {
    if (w > 0) S().width = w;
    if (h > 0) S().height = h;
    S().fullScreen = fs;
}
int Application::targetFrameRate() { return S().targetFps; }
void Application::SetTargetFrameRate(int fps) { S().targetFps = fps; }
int Application::vSyncCount() { return S().vsync; }
void Application::SetVSyncCount(int n) { S().vsync = n < 0 ? 0 : n; }
int Application::sleepTimeout() { return S().sleepTimeout; }
void Application::SetSleepTimeout(int t) { S().sleepTimeout = t; }

bool Application::automaticCollection() { return S().autoCollect; }
void Application::SetAutomaticCollection(bool on) { S().autoCollect = on; }
void Application::AddCacheTrimmer(std::function<void()> trim) { S().trimmers.push_back(std::move(trim)); }
// Trimmers run in the order they were added. One must not add another while running, since growing
// the vector would invalidate this loop.
void Application::ForceCollection() {
    ++S().forced;
    for (auto& t : S().trimmers) t();
}
int Application::forcedCollections() { return S().forced; }

void Application::SetScreenshotHandler(ScreenshotFn fn) { S().screenshot = std::move(fn); }
bool Application::CaptureScreenshot(const std::string& path, int mult) {
    if (!S().screenshot) {
        LogError("Screenshot '" + path + "': no renderer (headless run)");
        return false;
    }
    // A multiplier below 1 is raised to 1 before the renderer sees it.
    return S().screenshot(path, mult < 1 ? 1 : mult);
}

void Application::SetOpenUrlHandler(OpenUrlFn fn) { S().openUrl = std::move(fn); }
bool Application::OpenURL(const std::string& url) {
    // A match at position 0 is a prefix test. It is case-sensitive, so "HTTPS:" is refused.
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("market:") || starts("https:") || starts("http:"))) {
        LogWarning("OpenURL: refused '" + url + "' (only market:, https: and http: links open)");
        return false;
    }
    // The cast matters where char is signed: UTF-8 bytes above 0x7f would be negative there and
    // wrongly count as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            LogWarning("OpenURL: refused a link with control characters");
            return false;
        }
    // Recorded before the opener runs, so a link that fails to open is still listed in
    // openedUrls().
    S().opened.push_back(url);
    Log("OpenURL: " + url);
    if (S().openUrl && !S().openUrl(url)) {
        LogWarning("OpenURL: the link could not be opened");
        return false;
    }
    return true;
}
const std::vector<std::string>& Application::openedUrls() { return S().opened; }

const std::string& Application::identifier() { return S().identifier; }
void Application::SetIdentifier(std::string id) { S().identifier = std::move(id); }

void Application::SetLogging(bool on) { SetLoggingEnabled(on); }

void Application::ResetForTests() {
    // The two handlers are carried over the reset, while cache trimmers, opened links and the
    // collection count are dropped with the old state.
    auto screenshot = S().screenshot;
    auto openUrl = S().openUrl;
    S() = AppState{};
    S().screenshot = std::move(screenshot);
    S().openUrl = std::move(openUrl);
}

}  // namespace platform
