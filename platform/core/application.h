// The application facade: quitting, editor switch, device facts, quality and display
// settings, screenshots, links and product settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct FogSettings {
    bool enabled = false;
    float r = 0.7f, g = 0.75f, b = 0.8f;
    float start = 50.0f, end = 400.0f;
    float density = 0.01f;
};

class Application {
public:
    // Quit request: the window app exits after the frame; tests observe it.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();
    static void ResetQuit();  // tests and the scenario runner

    // Development-editor switch (--dev): editor-only code runs only then.
    static bool isEditor();
    static void SetEditor(bool on);

    // Device memory in MB (the real value unless overridden).
    static int systemMemorySize();
    static void OverrideSystemMemorySize(int mb);  // <= 0 restores the real value

    static int qualityLevel();
    static void SetQualityLevel(int level);
    static std::vector<std::string> qualityNames();

    static FogSettings& fog();

    static int screenWidth();
    static int screenHeight();
    static bool fullScreen();
    static void SetResolution(int width, int height, bool fullScreen);
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static int vSyncCount();
    static void SetVSyncCount(int n);
    static int sleepTimeout();  // -1 never sleep
    static void SetSleepTimeout(int t);

    // There is no garbage collector: the switch is recorded; a forced collection trims caches.
    static bool automaticCollection();
    static void SetAutomaticCollection(bool on);
    static void ForceCollection();
    static void AddCacheTrimmer(std::function<void()> trim);
    static int forcedCollections();

    // Screenshots go through the renderer when there is one; headless they fail with a log line.
    using ScreenshotFn = std::function<bool(const std::string& path, int sizeMultiplier)>;
    static void SetScreenshotHandler(ScreenshotFn fn);
    static bool CaptureScreenshot(const std::string& path, int sizeMultiplier = 1);

    // Opens a link: only market:, https: and http: are allowed. The window app hands it to the
    // system's URL opener; headless it is logged and recorded. True when the link was opened
    // (headless: recorded); false when refused or the opener failed.
    using OpenUrlFn = std::function<bool(const std::string& url)>;
    static void SetOpenUrlHandler(OpenUrlFn fn);
    static bool OpenURL(const std::string& url);
    static const std::vector<std::string>& openedUrls();

    // Product settings.
    static const std::string& identifier();
    static void SetIdentifier(std::string id);

    static void SetLogging(bool on);

    // Restores every setting to its start value (tests).
    static void ResetForTests();
};

}  // namespace platform
