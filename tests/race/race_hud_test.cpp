// The race read-outs: the lap text keeps up with the lap count, the race's number of laps and the
// mode, and is put back when something else writes over it.
#include "platform/ui/ui_text.h"
#include "race/RaceHud.h"
#include "race_fixture.h"

namespace racetest {
namespace {

using Hud = RaceTest;

TEST_F(Hud, LapReadOutFollowsTheCountTheLapsAndTheModeAndIsPutBack) {
    MyGlobalValues::totalLaps = 3;
    MyGlobalValues::selectedMode = 0;
    LoadRace();
    auto* hud = engine->CreateNode("Hud")->AddComponent<RaceHud>();
    auto* text = engine->CreateNode("LapText")->AddComponent<UiText>();
    hud->lapText = text;
    Frames(1);
    ASSERT_TRUE(parts.manager->setUpDone());

    const struct Step {
        const char* what;
        std::function<void()> change;
        const char* shown;
    } steps[] = {
        {"first lap", [&] { parts.manager->_lapCounter = 1; }, "LAP 1/3"},
        {"next lap", [&] { parts.manager->_lapCounter = 2; }, "LAP 2/3"},
        {"overwritten", [&] { text->SetText("?"); }, "LAP 2/3"},
        {"more laps", [] { MyGlobalValues::totalLaps = 5; }, "LAP 2/5"},
        {"laps not counted", [] { MyGlobalValues::selectedMode = 1; }, "LAP 2"},
        {"overwritten again", [&] { text->SetText(""); }, "LAP 2"},
        {"counted again", [] { MyGlobalValues::selectedMode = 0; }, "LAP 2/5"},
        {"past the last lap", [&] { parts.manager->_lapCounter = 7; }, "LAP 5/5"},
        {"back to the first", [&] { parts.manager->_lapCounter = 1; }, "LAP 1/5"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        Frames(1);
        EXPECT_EQ(text->text, s.shown);
        Frames(1);  // unchanged inputs keep the text
        EXPECT_EQ(text->text, s.shown);
    }
}

}  // namespace
}  // namespace racetest
