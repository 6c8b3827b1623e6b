// The menus' kept overlays from the shipped templates (header, reward shop, settings) through the
// real runtime: a fresh install's header, one pause panel in the race with the game silent and
// Resume and Restart working, and a typed name on the results screen.
#include <gtest/gtest.h>

#include <string>

#include "frontend/MyHeaderManager.h"
#include "frontend/MySettingsManager.h"
#include "frontend/MyShopManager.h"
#include "integration/content_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/content/content.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

class KeptOverlays : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // What the start scene holds of them.
        engine->CreateScene("Start");
        for (const char* t : {"Kept/Header", "Kept/Shop", "Kept/Settings"})
            ASSERT_NE(Instantiate(t), nullptr) << t;
        engine->Frame(kFrame);
    }
    std::string Text(const std::string& path) const {
        Node* n = At(path);
        auto* t = n ? n->GetComponent<UiText>() : nullptr;
        return t ? t->text : "<no label at " + path + ">";
    }
    bool CanvasOn(const std::string& path) const {
        Node* n = At(path);
        auto* c = n ? n->GetComponent<Canvas>() : nullptr;
        return c && c->enabled();
    }
    // A finger down and up on the element, as the scenario runner taps.
    void Tap(const std::string& path) {
        Node* n = At(path);
        ASSERT_NE(n, nullptr) << path;
        std::string error;
        LogCapture log;
        ASSERT_TRUE(UiSystem::Ensure()->TouchDownOn(n, error)) << error;
        EXPECT_FALSE(log.Contains("lands on")) << path << " is covered by something else";
        engine->Frame(kFrame);
        ASSERT_TRUE(UiSystem::Ensure()->TouchUpOn(n, error)) << error;
        engine->Frame(kFrame);
    }
};

TEST_F(KeptOverlays, FreshInstallShowsTheHeaderWithUntitledAndNoCoins) {
    ASSERT_TRUE(MyHeaderManager::Instance);
    ASSERT_TRUE(MyShopManager::Instance);
    ASSERT_TRUE(MySettingsManager::Instance);
    EXPECT_TRUE(CanvasOn("/MyHeaderManager"));
    EXPECT_EQ(Text("/MyHeaderManager/Bar/NameField/Text"), "UNTITLED");
    EXPECT_EQ(Text("/MyHeaderManager/Bar/Coins/TotalCoinsText"), "0");
    EXPECT_EQ(Text("/MyHeaderManager/Bar/Diamonds/TotalDiamondsText"), "0");
    EXPECT_FALSE(CanvasOn("/MyShopManager"));
    EXPECT_FALSE(CanvasOn("/MySettingsManager"));
    // The settings screen opens from the header, as the settings screen.
    Tap("/MyHeaderManager/Bar/SettingsBtn");
    EXPECT_TRUE(CanvasOn("/MySettingsManager"));
    EXPECT_EQ(Text("/MySettingsManager/Panel/Title"), "SETTINGS");
    EXPECT_EQ(Text("/MySettingsManager/Panel/Graphics/Value"), "MEDIUM");
    Tap("/MySettingsManager/Panel/Sound/Switch");
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::SoundStatus), 1);
    EXPECT_TRUE(At("/MySettingsManager/Panel/Sound/Switch/Pictures/Off")->activeSelf());
    Tap("/MySettingsManager/Panel/DoneBtn");
    EXPECT_FALSE(CanvasOn("/MySettingsManager"));
    // And the shop, whose close button gives the header its buttons back.
    Tap("/MyHeaderManager/Bar/ShopBtn");
    EXPECT_TRUE(CanvasOn("/MyShopManager"));
    Tap("/MyShopManager/Panel/CloseBtn");
    EXPECT_FALSE(CanvasOn("/MyShopManager"));
    EXPECT_TRUE(At("/MyHeaderManager/Bar/ExitBtn")->activeSelf());
}

TEST_F(KeptOverlays, PauseInTheRaceOpensOnePanelSilencesTheGameAndResumeGoesOn) {
    ASSERT_TRUE(OpenRace(1, 1, 3));
    // Past the preparation cover and the countdown, the pause button is up.
    ASSERT_GE(RunUntil([this] { return CanvasOn("/RaceUI/UiBtnsCanvas"); }, 60 * 15), 0);
    EXPECT_FALSE(CanvasOn("/MyHeaderManager")) << "the race hides the header";

    Tap("/RaceUI/UiBtnsCanvas/PauseBtn");
    EXPECT_TRUE(CanvasOn("/MySettingsManager"));
    EXPECT_EQ(Text("/MySettingsManager/Panel/Title"), "PAUSE");
    EXPECT_TRUE(At("/MySettingsManager/Panel/PauseBtns")->activeSelf());
    EXPECT_FALSE(At("/MySettingsManager/Panel/DoneBtn")->activeSelf());
    EXPECT_FALSE(At("/RaceUI/PauseCanvas/PausePanel")->activeSelf()) << "one pause panel";
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);

    const double before = engine->time();
    engine->Run(30, kFrame);
    EXPECT_DOUBLE_EQ(engine->time(), before) << "the race stands still";

    Tap("/MySettingsManager/Panel/PauseBtns/ResumeBtn");
    EXPECT_FALSE(CanvasOn("/MySettingsManager"));
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    engine->Run(30, kFrame);
    EXPECT_GT(engine->time(), before + 0.4);
    EXPECT_EQ(engine->activeSceneName(), "SnowEnv");

    // Restart loads the map's scene again, with the race on top. The overlay closes once the
    // scene is known to build.
    const Ref<Node> firstRace = At("/GameManager");
    Tap("/RaceUI/UiBtnsCanvas/PauseBtn");
    Tap("/MySettingsManager/Panel/PauseBtns/RestartBtn");
    auto newRace = [&] { return !firstRace && engine->FindScene("Racing") != nullptr && At("/GameManager"); };
    ASSERT_GE(RunUntil(newRace, 60), 0) << "a new race, not the old one";
    EXPECT_FALSE(CanvasOn("/MySettingsManager"));
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
    EXPECT_EQ(engine->activeSceneName(), "SnowEnv");
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
}

TEST_F(KeptOverlays, ATypedNameIsTheOneOnTheResults) {
    auto* field = At("/MyHeaderManager/Bar/NameField")->GetComponent<InputField>();
    ASSERT_NE(field, nullptr);
    Tap("/MyHeaderManager/Bar/NameField");
    ASSERT_TRUE(field->isFocused());
    field->SetText("");
    InputFeed::Text("  Night Rider  ");
    engine->Frame(kFrame);
    InputFeed::Text("\n");  // Return ends the edit
    engine->Frame(kFrame);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(SettingsStore::Current().GetString(Keys::PlayerName), "Night Rider");

    MyGlobalValues::totalAICars = 3;
    MyGlobalValues::positionStatus = 1;
    MyGlobalValues::isTimeup = false;
    MyGlobalValues::playerInfo.playerTime = 95;
    engine->LoadSceneAsync("Gameover");
    ASSERT_GE(RunUntil([this] { return engine->activeSceneName() == "Gameover"; }, 10), 0);
    engine->Frame(kFrame);
    EXPECT_EQ(Text("/GameoverCanvas/Ranking/Row0/PlayerNameText"), "Night Rider");
    EXPECT_FALSE(CanvasOn("/MyHeaderManager"));
}

}  // namespace
}  // namespace contenttest
