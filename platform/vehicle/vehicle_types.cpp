#include "platform/vehicle/vehicle_types.h"

#include "platform/core/registry.h"
#include "platform/vehicle/chase_camera.h"
#include "platform/vehicle/mobile_control_panel.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform {

void RegisterVehicleTypes(Registry& reg) {
    using VC = VehicleController;
    reg.Type<VC>("Vehicle.VehicleController")
        .Field("frontLeftWheel", &VC::frontLeftWheel)
        .Field("frontRightWheel", &VC::frontRightWheel)
        .Field("rearLeftWheel", &VC::rearLeftWheel)
        .Field("rearRightWheel", &VC::rearRightWheel)
        .Field("wheelRadius", &VC::wheelRadius)
        .Field("suspensionDistance", &VC::suspensionDistance)
        .Field("suspensionSpring", &VC::suspensionSpring)
        .Field("suspensionDamper", &VC::suspensionDamper)
        .Field("antiRoll", &VC::antiRoll)
        .Field("tyreGrip", &VC::tyreGrip)
        .Field("peakSlipAngle", &VC::peakSlipAngle)
        .Field("handbrakeGrip", &VC::handbrakeGrip)
        .Field("wheelDrive", &VC::wheelDrive)
        .Field("groundLayers", &VC::groundLayers)
        .Field("airAngularDamping", &VC::airAngularDamping)
        .Field("engineTorque", &VC::engineTorque)
        .Field("minEngineRpm", &VC::minEngineRpm)
        .Field("peakTorqueRpm", &VC::peakTorqueRpm)
        .Field("maxEngineRpm", &VC::maxEngineRpm)
        .Field("torqueCurve", &VC::torqueCurve)
        .Field("gearRatios", &VC::gearRatios)
        .Field("reverseRatio", &VC::reverseRatio)
        .Field("finalDrive", &VC::finalDrive)
        .Field("shiftUpRpm", &VC::shiftUpRpm)
        .Field("shiftDownRpm", &VC::shiftDownRpm)
        .Field("gearShiftDelay", &VC::gearShiftDelay)
        .Field("clutchInertia", &VC::clutchInertia)
        .Field("drivetrainEfficiency", &VC::drivetrainEfficiency)
        .Field("maxSpeed", &VC::maxSpeed)
        .Field("maxReverseSpeed", &VC::maxReverseSpeed)
        .Field("brakeTorque", &VC::brakeTorque)
        .Field("handbrakeTorque", &VC::handbrakeTorque)
        .Field("aerodynamicDrag", &VC::aerodynamicDrag)
        .Field("downforce", &VC::downforce)
        .Field("rollingResistance", &VC::rollingResistance)
        .Field("steerAngle", &VC::steerAngle)
        .Field("highSpeedSteerAngle", &VC::highSpeedSteerAngle)
        .Field("highSpeedSteerAngleAtSpeed", &VC::highSpeedSteerAngleAtSpeed)
        .Field("steeringSpeed", &VC::steeringSpeed)
        .Field("canControl", &VC::canControl)
        .Field("externalInput", &VC::externalInput)
        .Field("fullThrottle", &VC::fullThrottle)
        .Field("autoReverse", &VC::autoReverse)
        .Field("throttleInput", &VC::throttleInput)
        .Field("brakeInput", &VC::brakeInput)
        .Field("steerInput", &VC::steerInput)
        .Field("handbrakeInput", &VC::handbrakeInput)
        .Field("direction", &VC::direction)
        .Field("speed", &VC::speed)
        .Field("changingGear", &VC::changingGear)
        .Field("engineClip", &VC::engineClip)
        .Field("reverseClip", &VC::reverseClip)
        .Field("gearShiftClip", &VC::gearShiftClip)
        .Field("skidClip", &VC::skidClip)
        .Field("crashClip", &VC::crashClip)
        .Field("windClip", &VC::windClip)
        .Field("turboClip", &VC::turboClip)
        .Field("engineVolume", &VC::engineVolume)
        .Op("SelectInputMode", &VC::SetInputMode)
        .Op("SelectControlScheme", &VC::SetControlScheme)
        .Op("ResetDrivetrain", &VC::ResetDrivetrain);
    reg.Alias("VehicleController", "Vehicle.VehicleController");

    reg.Type<ChaseCamera>("Vehicle.ChaseCamera")
        .Field("target", &ChaseCamera::target)
        .Field("distance", &ChaseCamera::distance)
        .Field("height", &ChaseCamera::height)
        .Field("lookAtHeight", &ChaseCamera::lookAtHeight)
        .Field("heightDamping", &ChaseCamera::heightDamping)
        .Field("rotationDamping", &ChaseCamera::rotationDamping)
        .Field("yawAngle", &ChaseCamera::yawAngle)
        .Field("minFieldOfView", &ChaseCamera::minFieldOfView)
        .Field("maxFieldOfView", &ChaseCamera::maxFieldOfView)
        .Field("fieldOfViewSpeed", &ChaseCamera::fieldOfViewSpeed)
        .Field("fieldOfViewDamping", &ChaseCamera::fieldOfViewDamping)
        .Field("collisionRadius", &ChaseCamera::collisionRadius)
        .Field("collisionLayers", &ChaseCamera::collisionLayers)
        .Field("minDistance", &ChaseCamera::minDistance)
        .Op("SnapToTarget", &ChaseCamera::SnapToTarget)
        .Op("SetView", &ChaseCamera::SetView);
    reg.Alias("ChaseCamera", "Vehicle.ChaseCamera");

    using MP = MobileControlPanel;
    reg.Type<MP>("Vehicle.MobileControlPanel")
        .Field("gasButton", &MP::gasButton)
        .Field("brakeButton", &MP::brakeButton)
        .Field("leftButton", &MP::leftButton)
        .Field("rightButton", &MP::rightButton)
        .Field("handbrakeButton", &MP::handbrakeButton)
        .Field("steeringWheel", &MP::steeringWheel)
        .Field("joystick", &MP::joystick)
        .Field("tiltSensitivity", &MP::tiltSensitivity)
        .Field("steeringWheelMaxAngle", &MP::steeringWheelMaxAngle)
        .Field("joystickRange", &MP::joystickRange)
        .Field("tiltInput", &MP::tiltInput)
        .Op("SetGas", &MP::SetGas)
        .Op("SetBrake", &MP::SetBrake)
        .Op("SetLeft", &MP::SetLeft)
        .Op("SetRight", &MP::SetRight)
        .Op("SetHandbrake", &MP::SetHandbrake)
        .Op("ReleaseAll", &MP::ReleaseAll);
    reg.Alias("MobileControlPanel", "Vehicle.MobileControlPanel");
}

}  // namespace platform
