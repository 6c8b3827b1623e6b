// FPSDebug: the frame-time overlay kept for the whole run. The first copy keeps itself across
// scene loads; any later copy (the next start scene's) removes itself at once.
#pragma once

#include "platform/core/object.h"
#include "tools/FrameTimeReadout.h"

namespace VelmorGameSet {

class FPSDebug : public FrameTimeReadout {
public:
    static bool show_;
    static platform::Ref<FPSDebug> instanceRef;

    void OnCreate() override;

protected:
    bool& showFlag() override { return show_; }
};

}  // namespace VelmorGameSet
