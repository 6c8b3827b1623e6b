// TakeScreenshot: a development aid on a camera node. The L key saves the screen as a numbered
// PNG (imageName + number) in a folder: customPath, or the data folder when that is empty (a
// relative customPath is taken inside the data folder). The next number is stored after every
// capture, so a run that is killed never reuses one. Under --dev, with `controlable` set, W/S
// (faster with Left Shift) and A/D fly the node.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace VelmorGameSet {

class TakeScreenshot : public platform::Behaviour {
public:
    bool controlable = false;
    float moveSpeed = 1.0f;
    int resolution = 3;
    std::string imageName = "Screenshot_";
    std::string customPath;
    bool resetIndex = false;
    int index = 1;

    void OnCreate() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnApplicationQuit() override;

    // Saves the screen as the next numbered file now; true when it was written.
    bool Capture();
    // Where the next capture goes.
    std::string NextPath() const;
    // The folder captures go into, ending with a slash; empty: the working folder.
    const std::string& folder() const { return folder_; }

private:
    void Fly(float dt);
    std::string folder_;
};

}  // namespace VelmorGameSet
