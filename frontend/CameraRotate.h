// CameraRotate: turns its camera slowly around a shown vehicle, and lets one finger spin it;
// after the finger lifts the turn eases back to the idle rate.
#pragma once

#include "platform/core/component.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

class CameraRotate : public platform::Behaviour {
public:
    static platform::Ref<CameraRotate> instance;  // the first one created

    float cameraRotateSpeed = 5.0f;  // degrees a frame per pixel of finger movement
    float simplerotate = 5.0f;       // idle turn setting: 0.02 of it a frame
    platform::Ref<platform::Node> vehicleRoot;
    float x = 0.0f;  // current turn, degrees a frame
    bool IsRotate = true;

    void OnCreate() override;
    void OnUpdate() override;

private:
    bool warned_ = false;
};

}  // namespace VelmorGameSet
