// The older menus' settings panel, main menu, exit panel and arrows: the stored choices and what
// they reach, the remove-adverts button, links, quitting and the arrows' start delays.
#include <string>
#include <vector>

#include "frontend/DirectionArrows.h"
#include "frontend/ExitManager.h"
#include "frontend/Loading.h"
#include "frontend/MenuManager.h"
#include "frontend/SettingManager.h"
#include "frontend/ShopManager.h"
#include "frontend_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/keyframe_animation.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// Runs the older menus against scenes built in code and checks what each press leaves in the
// settings store, on the components and in the application state. Two fixtures each register their
// own MainMenu: this one builds the settings panel with its audio sources, the later one the menu,
// exit panel and arrows. Opening the scene runs the recipe and refreshes the fixture's pointers,
// so stored values and flags must be set beforehand. The settings panel is built inactive and
// comes to life only when Open activates it.
class SetASettingsTest : public FrontendTest {
protected:
    SettingManager* settings = nullptr;
    Node* panel = nullptr;
    Slider* sound = nullptr;
    Slider* music = nullptr;
    AudioSource* click = nullptr;
    AudioSource* musicSource = nullptr;
    AudioSource* other = nullptr;
    // They list the same images, in the same order, as controlImgs and qualitySettingImgs, so an
    // index means the same button on both sides.
    std::vector<UiImage*> controls, quality;
    // Read while the scene is built; when it is false, click and musicSource stay null and must
    // not be used.
    bool withAudioNode = true;

    void SetUp() override {
        FrontendTest::SetUp();
        recipes["MainMenu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            if (withAudioNode) {
                roots.push_back(Node::Create("AudioManager"));
                roots.back()->SetTag("AudioManager");
                click = roots.back()->AddComponent<AudioSource>();
                musicSource = roots.back()->CreateChild("Music")->AddComponent<AudioSource>();
            }
            roots.push_back(Node::Create("Engine"));
            other = roots.back()->AddComponent<AudioSource>();
            roots.push_back(Node::Create("MenuManager"));
            roots.back()->AddComponent<MenuManager>();  // the scene's volume handler
            roots.push_back(Node::Create("Settings"));
            panel = roots.back().get();
            // Inactive through the scene load, so the manager meets its sliders, sprites and
            // images already assigned when Open switches the panel on.
            panel->SetActive(false);
            settings = panel->AddComponent<SettingManager>();
            Node* s = panel->CreateChild("Sound");
            sound = s->AddComponent<Slider>();
            Node* m = panel->CreateChild("Music");
            music = m->AddComponent<Slider>();
            settings->mySoundSlider = s;
            settings->myMusicSlider = m;
            // Position matters: entry 0 marks the chosen button and entry 1 the others.
            settings->statusSprites = {"on", "off"};
            // The recipe runs again on every Open, and the quality test opens the scene five
            // times; without clearing, the rows would also hold images of scenes already replaced.
            controls.clear();
            quality.clear();
            for (int i = 0; i < 2; ++i) {
                controls.push_back(panel->CreateChild("Ctrl" + std::to_string(i))->AddComponent<UiImage>());
                settings->controlImgs.emplace_back(controls.back());
            }
            for (int i = 0; i < 3; ++i) {
                quality.push_back(panel->CreateChild("Q" + std::to_string(i))->AddComponent<UiImage>());
                settings->qualitySettingImgs.emplace_back(quality.back());
            }
        };
    }
    void Open() {
        ASSERT_TRUE(engine->LoadScene("MainMenu"));
        Frames(1);
        // Comes after the first frame, so the rest of the scene is running by the time the panel
        // reads the store. The tests check its results straight away, without another frame.
        panel->SetActive(true);
    }
    // Looks the store up on each call instead of keeping it, because the quality test replaces the
    // current store between cases.
    SettingsStore& Store() const { return SettingsStore::Current(); }
    std::vector<std::string> Sprites(const std::vector<UiImage*>& imgs) const {
        std::vector<std::string> out;
        for (auto* i : imgs) out.push_back(i->sprite);
        return out;
    }
};

// The stored number runs opposite to its key: 1 means buttons and 0 means tilt, while the
// manager's own isTiltCtrl is true for tilt. With nothing stored, opening the panel writes 1.
TEST_F(SetASettingsTest, AFreshPanelChoosesButtonsAndTheToggleStoresTilt) {
    Store().SetInt(Keys::QualityValue, 1);
    Open();
    EXPECT_EQ(Store().GetInt(Keys::isTiltCtrl), 1);
    EXPECT_FALSE(settings->isTiltCtrl);
    // Image 0 belongs to tilt and image 1 to the buttons, so with buttons chosen the second one is
    // lit.
    EXPECT_EQ(Sprites(controls), (std::vector<std::string>{"off", "on"}));
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::TouchScreen);
    settings->ControllerSettings(false);
    EXPECT_EQ(Store().GetInt(Keys::isTiltCtrl), 0);
    EXPECT_TRUE(settings->isTiltCtrl);
    EXPECT_EQ(Sprites(controls), (std::vector<std::string>{"on", "off"}));
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::Gyro);
    // The same argument as before gives the opposite result, so the call flips the current choice:
    // 1, 0, then 1 again.
    settings->ControllerSettings(false);
    EXPECT_EQ(Store().GetInt(Keys::isTiltCtrl), 1);
}

TEST_F(SetASettingsTest, SlidersStartFromTheStoreAndReachEverySource) {
    Store().SetFloat(Keys::SetSound, 0.3f);
    Store().SetFloat(Keys::SetMusic, 0.6f);
    Open();
    EXPECT_FLOAT_EQ(sound->value, 0.3f);
    EXPECT_FLOAT_EQ(music->value, 0.6f);
    EXPECT_FLOAT_EQ(click->volume, 0.3f);
    EXPECT_FLOAT_EQ(musicSource->volume, 0.6f);
    sound->SetValue(0.2f);
    // Moving the slider is not enough in this test; SetSound reads its value, stores it and passes
    // it on.
    settings->SetSound();
    music->SetValue(0.8f);
    settings->SetMusic();
    EXPECT_FLOAT_EQ(Store().GetFloat(Keys::SetSound), 0.2f);
    EXPECT_FLOAT_EQ(Store().GetFloat(Keys::SetMusic), 0.8f);
    EXPECT_FLOAT_EQ(click->volume, 0.2f);
    // The click source follows within the call, but the scene's other sources are reached by the
    // volume handler, which needs frames to run.
    Frames(2);
    EXPECT_FLOAT_EQ(other->volume, 0.2f);  // a source of the scene, through the volume handler
    // Checked after those frames so that the handler is seen to leave the music at 0.8 and not
    // spread the sound volume of 0.2 over it.
    EXPECT_FLOAT_EQ(musicSource->volume, 0.8f);
}

TEST_F(SetASettingsTest, WithoutTheAudioNodeTheSlidersStillStore) {
    withAudioNode = false;
    Open();
    sound->SetValue(0.4f);
    settings->SetSound();
    music->SetValue(0.9f);
    settings->SetMusic();
    EXPECT_FLOAT_EQ(Store().GetFloat(Keys::SetSound), 0.4f);
    EXPECT_FLOAT_EQ(Store().GetFloat(Keys::SetMusic), 0.9f);
}

// Opening the panel limits the stored index to 0 to 2 and writes the result back: 7 marks button 2
// and stores 2, -3 marks button 0 and stores 0.
TEST_F(SetASettingsTest, QualityMarksOneButtonAndAStoredIndexIsHeldToTheRow) {
    struct Case {
        int stored, marked;
    } cases[] = {{1, 1}, {0, 0}, {2, 2}, {7, 2}, {-3, 0}};
    for (const Case& c : cases) {
        // A new store for each case keeps the index written back by the previous one from leaking
        // in.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        Store().SetInt(Keys::QualityValue, c.stored);
        Open();
        std::vector<std::string> want(3, "off");
        want[static_cast<size_t>(c.marked)] = "on";
        EXPECT_EQ(Sprites(quality), want) << c.stored;
        EXPECT_EQ(Store().GetInt(Keys::QualityValue), c.marked) << c.stored;
    }
    // Presses a button of the panel built by the last pass, since each Open replaced the one
    // before.
    settings->GameQualitySettings(0);
    EXPECT_EQ(Store().GetInt(Keys::QualityValue), 0);
    EXPECT_EQ(Application::qualityLevel(), 0);  // a press applies it
}

// ---------------------------------------------------------------- main menu, exit, arrows

class SetAMenuTest : public FrontendTest {
protected:
    MenuManager* menu = nullptr;
    Node* removeAds = nullptr;
    UiText* wallet = nullptr;
    Node* arrows = nullptr;
    Node* exitPanel = nullptr;
    ExitManager* exit = nullptr;

    void SetUp() override {
        FrontendTest::SetUp();
        // The event is static and shared by all tests in the process, so subscribers left from an
        // earlier scene are dropped before a new menu is built.
        ShopManager::onUnlockAll.Clear();
        recipes["MainMenu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            // Unlike the remove-adverts button, this text is not handed to the menu through a
            // field.
            roots.push_back(Node::Create("TotalEarning"));
            wallet = roots.back()->AddComponent<UiText>();
            roots.push_back(Node::Create("RemoveAds"));
            removeAds = roots.back().get();
            roots.push_back(Node::Create("Loading"));
            roots.back()->AddComponent<Loading>();
            // Loading shows its first child as the panel, so this must remain the first one
            // created.
            roots.back()->CreateChild("Panel")->SetActive(false);
            roots.push_back(Node::Create("Arrows"));
            arrows = roots.back().get();
            arrows->AddComponent<DirectionArrows>();
            for (int i = 0; i < 5; ++i) {
                auto* a = arrows->CreateChild("Arrow" + std::to_string(i))->AddComponent<KeyframeAnimation>();
                // Off at the start, so finding the arrows enabled after Open shows that
                // DirectionArrows switched them on.
                a->SetEnabled(false);
                // Times and positions pair up by index: each arrow is at the origin at 0 and one
                // unit along x at 1.
                a->times = {0, 1};
                a->positions = {{0, 0, 0}, {1, 0, 0}};
            }
            roots.push_back(Node::Create("Exit"));
            exit = roots.back()->AddComponent<ExitManager>();
            exitPanel = roots.back()->CreateChild("ExitPanel");
            exitPanel->SetActive(false);
            roots.push_back(Node::Create("MenuManager"));
            menu = roots.back()->AddComponent<MenuManager>();
            menu->removeAdsBtn = removeAds;
        };
        Plain("Garage");
    }
    void Open() {
        ASSERT_TRUE(engine->LoadScene("MainMenu"));
        Frames(1);
    }
};

// Covers both ways the button goes away: at once when the unlock event is raised, and from the
// start when the stored flag is already set.
TEST_F(SetAMenuTest, TheRemoveAdvertsButtonStaysUntilAdvertsAreRemoved) {
    Open();
    EXPECT_TRUE(removeAds->activeSelf());
    ShopManager::onUnlockAll.Raise();
    EXPECT_FALSE(removeAds->activeSelf());
    SettingsStore::Current().SetInt(Keys::RemoveAds, 1);
    // Forgets the first scene's node, so the last check can only pass on the one built by the
    // second Open.
    removeAds = nullptr;
    Open();
    EXPECT_FALSE(removeAds->activeSelf());
}

TEST_F(SetAMenuTest, ShowsTheWalletAndMovesOnThroughTheLoadingPanel) {
    SettingsStore::Current().SetInt(Keys::TotalEarning, 1234);
    Open();
    EXPECT_EQ(wallet->text, "1234");
    EXPECT_TRUE(MyGlobalValues::isRacingMode);
    menu->Mode(false);
    EXPECT_FALSE(MyGlobalValues::isRacingMode);
    engine->SetTimeScale(0);  // from a paused screen too
    menu->SwitchScene("Garage");
    // The panel waits half a second of real time: 31 frames come to about 0.48 s, still short of
    // it, and three more to about 0.53 s, just past it.
    Frames(31);
    EXPECT_TRUE(IsOpen("MainMenu"));
    Frames(3);
    EXPECT_TRUE(IsOpen("Garage"));
}

TEST_F(SetAMenuTest, LinksOpenWhatTheyName) {
    Open();
    std::vector<std::string> opened;
    // Collects the addresses in call order instead of opening them; the list is captured by
    // reference and must outlive the calls below.
    Application::SetOpenUrlHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    MyGlobalValues::Rateus = "market://details?id=com.velmor.offroad";
    MyGlobalValues::Moregames = "https://example.test/dev";
    MyGlobalValues::PPolicy = "https://example.test/privacy";
    menu->Rateus();
    menu->Moregames();
    menu->PPolicy();
    // OpenLink takes a package name and builds the store address around it, while the three calls
    // above open their global strings unchanged.
    menu->OpenLink("com.velmor.trucks");
    menu->OpenLink("");
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.velmor.offroad",
                                                "https://example.test/dev", "https://example.test/privacy",
                                                "market://details?id=com.velmor.trucks"}));
}

TEST_F(SetAMenuTest, TheExitPanelOpensAndItsYesQuitsWithZero) {
    Open();
    exit->ShowExitPanel();
    EXPECT_TRUE(exitPanel->activeSelf());
    // Showing the panel must not quit by itself; only the call that follows may set the request.
    EXPECT_FALSE(Application::quitRequested());
    exit->QuitGame();
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 0);
}

// Arrow i waits (i + 1) tenths of a second. Open has already run one frame, so the later run is
// one frame short of 0.25 s to make the total exact, and that moment falls between the delays of
// arrows 1 and 2.
TEST_F(SetAMenuTest, TheArrowsStartATenthOfASecondApart) {
    Open();
    std::vector<float> delays;
    for (int i = 0; i < 5; ++i) {
        auto* a = arrows->GetChild(i)->GetComponent<KeyframeAnimation>();
        EXPECT_TRUE(a->enabled());
        delays.push_back(a->startDelay);
    }
    EXPECT_EQ(delays, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
    // At 0.25 s the first two have started, the rest still wait.
    engine->RunFor(0.25 - kFrame, kFrame);
    std::vector<bool> waiting;
    for (int i = 0; i < 5; ++i)
        waiting.push_back(arrows->GetChild(i)->GetComponent<KeyframeAnimation>()->isWaiting());
    EXPECT_EQ(waiting, (std::vector<bool>{false, false, true, true, true}));
}

}  // namespace
}  // namespace frontendtest
