/*
 * Registers the tool behaviours under text names, binding member pointers to field names and
 * methods to operation names. RegisterToolsTypes does it all in one call, with a template helper
 * for the two overlays and one shared check for the glass's part counts. A check returns an empty
 * string for an accepted value and a message otherwise. The names are separate strings, so
 * renaming a C++ member does not rename its registered field.
 */
#include "tools/ToolsTypes.h"

#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "tools/AnalyticsTrigger.h"
#include "tools/BreakGlass.h"
#include "tools/ButtonScript.h"
#include "tools/FPSDebug.h"
#include "tools/FPSDebugNew.h"
#include "tools/LeaderboardManager.h"
#include "tools/LookAtParent.h"
#include "tools/TakeScreenshot.h"
#include "tools/anchorpositionFollow.h"

namespace VelmorGameSet {

using platform::FieldValue;

namespace {

// Works for any T that has these members; both overlays inherit them from FrameTimeReadout, so a
// line added here reaches both. The label style and the static show flag are not in the list.
template <typename T>
void ReadoutFields(platform::TypeBuilder<T> t) {
    t.Field("fps_rect", &T::fps_rect)
        .Field("font_color", &T::font_color)
        .Field("font_size", &T::font_size)
        .Field("startShown", &T::startShown)
        .Field("fps_s", &T::fps_s)
        .Field("fps", &T::fps)
        .Field("update_timer", &T::update_timer)
        .Field("timer_", &T::timer_)
        .Field("shown", &T::shown);
}

}  // namespace

void RegisterToolsTypes(platform::Registry& reg) {
    ReadoutFields(reg.Type<FPSDebug>("FPSDebug"));
    ReadoutFields(reg.Type<FPSDebugNew>("FPSDebugNew"));

    reg.Type<TakeScreenshot>("TakeScreenshot")
        .Field("controlable", &TakeScreenshot::controlable)
        .Field("moveSpeed", &TakeScreenshot::moveSpeed)
        .Field("resolution", &TakeScreenshot::resolution)
        .Check([](const FieldValue& v) {
            // The text says what is wanted: 0 or -2 returns it, while 1 returns the empty string.
            return v.AsInt() < 1 ? std::string("a size multiplier of at least 1") : std::string();
        })
        .Field("imageName", &TakeScreenshot::imageName)
        .Field("customPath", &TakeScreenshot::customPath)
        .Field("resetIndex", &TakeScreenshot::resetIndex)
        .Field("index", &TakeScreenshot::index);

    // One lambda serves both partsX and partsY, and each count is judged alone, without regard to
    // the other.
    auto parts = [](const FieldValue& v) { return BreakGlass::CheckParts(static_cast<int>(v.AsInt())); };
    // Each Check stands directly after the Field it judges, so keep the pairs together when adding
    // fields. The operation binds the void BreakWindow wrapper, which drops the list of splinters
    // that breakWindow returns. Working data such as splinters, vertices and tris is not
    // registered.
    reg.Type<BreakGlass>("BreakGlass")
        .Field("layer", &BreakGlass::layer)
        .Check([](const FieldValue& v) { return BreakGlass::CheckLayer(static_cast<int>(v.AsInt())); })
        .Field("partsX", &BreakGlass::partsX)
        .Check(parts)
        .Field("partsY", &BreakGlass::partsY)
        .Check(parts)
        .Field("preCalculate", &BreakGlass::preCalculate)
        .Field("addTorques", &BreakGlass::addTorques)
        .Field("hideSplintersInHierarchy", &BreakGlass::hideSplintersInHierarchy)
        .Field("useCollision", &BreakGlass::useCollision)
        .Field("health", &BreakGlass::health)
        .Field("destroyPhysicsTime", &BreakGlass::destroyPhysicsTime)
        .Field("destroyColliderWithPhysics", &BreakGlass::destroyColliderWithPhysics)
        .Field("destroySplintersTime", &BreakGlass::destroySplintersTime)
        .Field("breakingSound", &BreakGlass::breakingSound)
        .Field("isBroken", &BreakGlass::isBroken)
        .Field("allreadyCalculated", &BreakGlass::allreadyCalculated)
        .Op("breakWindow", &BreakGlass::BreakWindow);

    // Has no fields because it has no settings; its warned_ flag is private run-time state.
    reg.Type<LookAtParent>("LookAtParent");
    // OnEnable overwrites temp, so a value set through this field beforehand lasts only until the
    // element is enabled.
    reg.Type<anchorpositionFollow>("anchorpositionFollow")
        .Field("Player", &anchorpositionFollow::Player)
        .Field("x", &anchorpositionFollow::x)
        .Field("xDeviation", &anchorpositionFollow::xDeviation)
        .Field("yDeviation", &anchorpositionFollow::yDeviation)
        .Field("Delay", &anchorpositionFollow::Delay)
        .Field("mainCamera", &anchorpositionFollow::mainCamera)
        .Field("temp", &anchorpositionFollow::temp);
    reg.Type<AnalyticsTrigger>("AnalyticsTrigger").Field("pointCounter", &AnalyticsTrigger::pointCounter);
    reg.Type<LeaderboardManager>("LeaderboardManager");
    // The operations bound here take no arguments, so each stage needs its own method: LoadStage3
    // passes 3 and so requests "Testscene3".
    reg.Type<ButtonScript>("ButtonScript")
        .Op("LoadStage1", &ButtonScript::LoadStage1)
        .Op("LoadStage2", &ButtonScript::LoadStage2)
        .Op("LoadStage3", &ButtonScript::LoadStage3)
        .Op("LoadStage4", &ButtonScript::LoadStage4)
        .Op("LoadStage5", &ButtonScript::LoadStage5)
        .Op("LoadStage6", &ButtonScript::LoadStage6);
}

}  // namespace VelmorGameSet
