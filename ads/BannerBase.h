// BannerBase: the kept-alive canvas behind the banner area, one per run.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/canvas.h"

namespace VelmorPkg {

class BannerBase : public platform::Behaviour {
public:
    static platform::Ref<BannerBase> Instance;

    platform::Ref<platform::Canvas> canvas;

    void ShowBannerBase(bool isShow);

    void OnCreate() override;
};

}  // namespace VelmorPkg
