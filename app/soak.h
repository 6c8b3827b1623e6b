// What a long autoplay run watches per race: the process's resident memory, the time the
// frames took, and whether every node kept across scenes still exists exactly once.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace velmor {

// The nodes the start scene of menu set `menuSet` ("a" or "b") keeps across every later scene.
const std::vector<std::string>& KeptNodeNames(const std::string& menuSet = "b");

// Resident memory of this process in KiB (0 where it cannot be read).
long ResidentKb();

// "ok" when each kept node exists exactly once among the loaded scenes; otherwise the names
// with their counts, e.g. "MyLoading:2,MyShopManager:0".
std::string KeptNodesReport(const platform::Engine& engine, const std::string& menuSet = "b");

// Warning and error lines logged so far.
int WarningAndErrorLines();

// Frame times of one stretch of the run, in milliseconds.
struct FrameTimes {
    std::vector<double> ms;
    void Add(double milliseconds) { ms.push_back(milliseconds); }
    double Mean() const;
    double Max() const;
    void Clear() { ms.clear(); }
};

}  // namespace velmor
