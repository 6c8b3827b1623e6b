// The registry entries content uses: both names of every type, and the operations action lists
// call on UI components.
#include "platform/ui/input_field.h"
#include "platform/ui/sequence.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_text.h"
#include "ui_fixture.h"

using namespace platform;

namespace {

// Looks up registered types by name and runs an action list against live UI components. The first
// test compares what the qualified and short names resolve to and inspects a few field kinds. The
// second builds one node carrying several components, runs one list over it and its canvas, then
// reads the results from the components themselves.
struct Types : uitest::UiFixture {};

TEST_F(Types, EveryTypeHasItsQualifiedAndShortName) {
    for (const char* t :
         {"Canvas", "RectTransform", "Text", "Image", "Button", "PointerTrigger", "Slider", "InputField",
          "HorizontalLayoutGroup", "TextMesh", "Sequence", "KeyframeAnimation"}) {
        // Pointers are compared below, so both names must lead to the same TypeInfo, not to two
        // equal entries.
        const TypeInfo* q = Registry::Global().Find(std::string("UI.") + t);
        ASSERT_NE(q, nullptr) << t;
        EXPECT_EQ(Registry::Global().Find(t), q) << t;
        ASSERT_TRUE(q->create) << t;
        EXPECT_TRUE(q->isInstance(q->create().get())) << t;
    }
    const TypeInfo* seq = Registry::Global().Find("Sequence");
    EXPECT_EQ(seq->FindField("steps")->kind, FieldKind::List);
    // Each element of the list is itself a set of actions.
    EXPECT_EQ(seq->FindField("steps")->elementKind, FieldKind::Actions);
    EXPECT_EQ(Registry::Global().Find("InputField")->FindField("textComponent")->kind,
              FieldKind::ComponentRef);
}

TEST_F(Types, ActionListsDriveTheUi) {
    Canvas* c = MakeCanvas("Hud");
    Node* n = Element(c->node(), "Bar", {0, 0, 100, 10});
    auto* label = n->AddComponent<UiText>();
    Button* b = n->AddComponent<Button>();
    auto* slider = n->AddComponent<Slider>();
    auto* field = n->AddComponent<InputField>();
    // Set before the list runs, because SetText cuts to this limit: "Alexander" becomes "Ale".
    field->characterLimit = 3;
    ActionList list;
    list.actions = {
        {"/Hud/Bar", "UI.Text", "SetText", std::string("Lap 2")},
        {"/Hud/Bar", "Image", "SetFillAmount", 1.7},
        {"/Hud/Bar", "Button", "SetInteractable", false},
        {"/Hud/Bar", "Slider", "SetValue", int64_t{5}},
        {"/Hud/Bar", "InputField", "SetText", std::string("Alexander")},
        {"/Hud", "Canvas", "SetSortOrder", int64_t{3}},
        {"/Hud", "Canvas", "enabled", false},
    };
    list.Run(nullptr);
    EXPECT_EQ(label->text, "Lap 2");
    // 1.7 is clamped to a full fill, as the slider's integer 5 is to 1.
    EXPECT_FLOAT_EQ(n->GetComponent<UiImage>()->fillAmount, 1.0f);
    EXPECT_FALSE(b->interactable);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_EQ(field->text, "Ale");
    EXPECT_EQ(c->sortOrder, 3);
    EXPECT_FALSE(c->enabled());
    // The label's text is returned, not the input field's "Ale" on the same node.
    EXPECT_EQ(UiSystem::ReadText(n), std::optional<std::string>("Lap 2"));
}

}  // namespace
