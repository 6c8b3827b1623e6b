/*
 * Takes readings of a running game from the kernel's process statistics, the scene roots and the
 * log history. These functions keep no readings between calls; FrameTimes alone holds samples
 * until its caller clears them.
 */
#include "app/soak.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace velmor {

const std::vector<std::string>& KeptNodeNames(const std::string& menuSet) {
    static const std::vector<std::string> b = {
        "PkgManager", "AdsLoadCanvas",   "BannerCanvas",  "RateCanvas",        "AudioManager",
        "MyLoading",  "MyHeaderManager", "MyShopManager", "MySettingsManager", "FPSDebug"};
    // The older menus have no header, shop or settings of their own kept across scenes.
    static const std::vector<std::string> a = {"PkgManager",   "AdsLoadCanvas", "BannerCanvas", "RateCanvas",
                                               "AudioManager", "MyLoading",     "FPSDebug"};
    return menuSet == "a" ? a : b;
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    // statm counts pages: with 4096-byte pages, 25600 resident pages give 25600 * 4 = 102400 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string KeptNodesReport(const platform::Engine& engine, const std::string& menuSet) {
    std::string bad;
    for (const std::string& name : KeptNodeNames(menuSet)) {
        int count = 0;
        // Only roots are compared, so a node of that name deeper in a scene does not count, nor
        // does a destroyed root still listed.
        for (platform::Scene* scene : engine.loadedScenes())
            for (const auto& root : scene->roots())
                if (root && !root->destroyed() && root->name() == name) ++count;
        if (count != 1) bad += (bad.empty() ? "" : ",") + name + ":" + std::to_string(count);
    }
    return bad.empty() ? "ok" : bad;
}

int WarningAndErrorLines() {
    const auto& lines = platform::LogHistory();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        // rfind from position 0 matches only at the start, so "Error: " further in is ignored.
        return l.rfind("Warning: ", 0) == 0 || l.rfind("Error: ", 0) == 0;
    }));
}

double FrameTimes::Mean() const {
    return ms.empty() ? 0.0 : std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
}

double FrameTimes::Max() const {
    // On an empty list max_element returns end(), which must not be dereferenced.
    return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
}

}  // namespace velmor
