/*
 * Fills a registry with the engine's UI component types, so that each can be reached by a text
 * name instead of its C++ class. For each type one chained statement ties names to member
 * pointers: Field to data members, Op to methods. An Alias call then adds a second name for the
 * same type, the full one without its "UI." prefix. Nothing is kept here between calls: all
 * results go into the registry passed in.
 */
#include "platform/ui/ui_types.h"

#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/horizontal_layout_group.h"
#include "platform/ui/input_field.h"
#include "platform/ui/keyframe_animation.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/sequence.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace platform {

// The strings and the C++ members are tied together only by these lines. Renaming a member without
// changing its entry here stops the build, but a changed or mistyped string still compiles, so
// whatever uses the old name must be changed along with it. Members listed here must stay public,
// because this free function takes their addresses. A new component needs its include above, a
// Type chain and, to match the others, an Alias.
void RegisterUiTypes(Registry& reg) {
    reg.Type<Canvas>("UI.Canvas")
        .Field("sortOrder", &Canvas::sortOrder)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Op("SetSortOrder", &Canvas::SetSortOrder);
    reg.Alias("Canvas", "UI.Canvas");

    // A Field entry points at the data member itself, so writing through that pointer runs none of
    // the class's setter code. An Op entry points at a method, whose body does run. SetAnchoredX
    // and SetAnchoredY are therefore separate entries beside the anchoredPosition field.
    reg.Type<RectTransform>("UI.RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Op("SetAnchoredX", &RectTransform::SetAnchoredX)
        .Op("SetAnchoredY", &RectTransform::SetAnchoredY)
        .Op("SetWidth", &RectTransform::SetWidth)
        .Op("SetHeight", &RectTransform::SetHeight);
    reg.Alias("RectTransform", "UI.RectTransform");

    // The registered name differs from the class name here: UiText becomes "UI.Text", with "Text"
    // as its alias. The alignment field is the string member, not the enum, so it takes a place
    // name such as "MiddleCenter". That name is parsed when alignmentValue() is called, with
    // UpperLeft passed as the fallback, not when the field is set.
    reg.Type<UiText>("UI.Text")
        .Field("text", &UiText::text)
        .Field("color", &UiText::color)
        .Field("fontSize", &UiText::fontSize)
        .Field("alignment", &UiText::alignment)
        .Field("wrap", &UiText::wrap)
        .Field("raycastTarget", &UiText::raycastTarget)
        .Op("SetText", &UiText::SetText)
        .Op("SetFontSize", &UiText::SetFontSize)
        .Op("SetRaycastTarget", &UiText::SetRaycastTarget);
    reg.Alias("Text", "UI.Text");

    // As with UiText, the class prefix is dropped: UiImage is known as "UI.Image" and "Image".
    reg.Type<UiImage>("UI.Image")
        .Field("color", &UiImage::color)
        .Field("sprite", &UiImage::sprite)
        .Field("fillAmount", &UiImage::fillAmount)
        .Field("fillMethod", &UiImage::fillMethod)
        .Field("fillOrigin", &UiImage::fillOrigin)
        .Field("fillClockwise", &UiImage::fillClockwise)
        .Field("raycastTarget", &UiImage::raycastTarget)
        .Op("SetFillAmount", &UiImage::SetFillAmount)
        .Op("SetSprite", &UiImage::SetSprite)
        .Op("SetAlpha", &UiImage::SetAlpha)
        .Op("SetRaycastTarget", &UiImage::SetRaycastTarget);
    reg.Alias("Image", "UI.Image");

    reg.Type<Button>("UI.Button")
        .Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("normalColor", &Button::normalColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("pressedSprite", &Button::pressedSprite)
        .Op("SetInteractable", &Button::SetInteractable)
        .Op("Click", &Button::Click);
    reg.Alias("Button", "UI.Button");

    // This type exposes two fields and no ops.
    reg.Type<PointerTrigger>("UI.PointerTrigger")
        .Field("onPointerDown", &PointerTrigger::onPointerDown)
        .Field("onPointerUp", &PointerTrigger::onPointerUp);
    reg.Alias("PointerTrigger", "UI.PointerTrigger");

    // The value field and the SetValue op are separate ways in: the field pointer reaches the
    // stored number directly, without running SetValue or SetValueWithoutNotify.
    reg.Type<Slider>("UI.Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value)
        .Field("interactable", &Slider::interactable)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Op("SetValue", &Slider::SetValue)
        .Op("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Op("SetInteractable", &Slider::SetInteractable);
    reg.Alias("Slider", "UI.Slider");

    reg.Type<InputField>("UI.InputField")
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("interactable", &InputField::interactable)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Op("SetText", &InputField::SetText)
        .Op("SetInteractable", &InputField::SetInteractable)
        .Op("ActivateInputField", &InputField::ActivateInputField)
        .Op("DeactivateInputField", &InputField::DeactivateInputField);
    reg.Alias("InputField", "UI.InputField");

    reg.Type<HorizontalLayoutGroup>("UI.HorizontalLayoutGroup")
        .Field("spacing", &HorizontalLayoutGroup::spacing)
        .Field("padding", &HorizontalLayoutGroup::padding)
        .Field("childAlignment", &HorizontalLayoutGroup::childAlignment);
    reg.Alias("HorizontalLayoutGroup", "UI.HorizontalLayoutGroup");

    reg.Type<ScrollRect>("UI.ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("dragThreshold", &ScrollRect::dragThreshold)
        .Op("StopMovement", &ScrollRect::StopMovement);
    reg.Alias("ScrollRect", "UI.ScrollRect");

    // Entry names belong to their type's chain, so "text", "color" and "SetText" can appear both
    // here and under "UI.Text", each bound to its own class's member.
    reg.Type<TextMesh>("UI.TextMesh")
        .Field("text", &TextMesh::text)
        .Field("color", &TextMesh::color)
        .Field("size", &TextMesh::size)
        .Field("anchor", &TextMesh::anchor)
        .Op("SetText", &TextMesh::SetText);
    reg.Alias("TextMesh", "UI.TextMesh");

    reg.Type<Sequence>("UI.Sequence")
        .Field("times", &Sequence::times)
        .Field("steps", &Sequence::steps)
        .Field("useRealTime", &Sequence::useRealTime)
        .Op("Play", &Sequence::Play)
        .Op("Stop", &Sequence::Stop);
    reg.Alias("Sequence", "UI.Sequence");

    // Play, Stop, times and useRealTime repeat names used for Sequence, but point at
    // KeyframeAnimation's own members.
    reg.Type<KeyframeAnimation>("UI.KeyframeAnimation")
        .Field("times", &KeyframeAnimation::times)
        .Field("positions", &KeyframeAnimation::positions)
        .Field("rotations", &KeyframeAnimation::rotations)
        .Field("scales", &KeyframeAnimation::scales)
        .Field("loop", &KeyframeAnimation::loop)
        .Field("useRealTime", &KeyframeAnimation::useRealTime)
        .Field("startDelay", &KeyframeAnimation::startDelay)
        .Op("Play", &KeyframeAnimation::Play)
        .Op("SetStartDelay", &KeyframeAnimation::SetStartDelay)
        .Op("Stop", &KeyframeAnimation::Stop);
    reg.Alias("KeyframeAnimation", "UI.KeyframeAnimation");
}

}  // namespace platform
