// FPSDebugNew: the frame-time overlay of one scene. Every copy runs and ends with its scene; its
// rate reads 20 above the measured one.
#pragma once

#include "tools/FrameTimeReadout.h"

namespace VelmorGameSet {

class FPSDebugNew : public FrameTimeReadout {
public:
    static bool show_;

protected:
    bool& showFlag() override { return show_; }
    int rateOffset() const override { return 20; }
};

}  // namespace VelmorGameSet
