// The settings overlay: opening and closing it as the settings screen or the pause screen, its
// redraw from the saved settings, the switches and choosers and what they change, and the pause
// buttons.
#include <ostream>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "frontend/MyLoading.h"
#include "frontend/MySettingsManager.h"
#include "frontend_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_text.h"
#include "platform/vehicle/chase_camera.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// Exercises MySettingsManager on an overlay assembled in code, and reads the outcome from its
// widgets, the saved settings and the global quality, camera, control, time and volume values.
// AddSettings builds the nodes and wires them into the manager, and SettingsTest keeps the handles
// in `overlay` when its "Menu" recipe runs. The overlay survives later scene loads, so a test
// opens the menu first and may then move on to a race. Saved values have to be in the store before
// OpenMenu, because they are applied as the overlay comes up.
struct Chooser {
    UiText* label = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
};

// Plain pointers into the built scene, owning nothing. They stay usable after another scene is
// loaded because the live overlay is kept for the whole run.
struct SettingsOverlay {
    Node* root = nullptr;
    Canvas* canvas = nullptr;
    MySettingsManager* manager = nullptr;
    UiText* title = nullptr;
    Node* sound = nullptr;
    Node* music = nullptr;
    Chooser graphics, ctrls, cams;
    Node* done = nullptr;
    Node* pauseBtns = nullptr;
};

// Makes a parent whose child i is the picture for saved value i. All start hidden, so a visible
// one was turned on by the manager or by the test itself.
Node* Pictures(Node* parent, const std::string& name, int count) {
    Node* n = parent->CreateChild(name);
    for (int i = 0; i < count; ++i) n->CreateChild(name + std::to_string(i))->SetActive(false);
    return n;
}

Chooser MakeChooser(Node* parent, const std::string& name) {
    Node* n = parent->CreateChild(name);
    Chooser c;
    c.label = n->CreateChild("Label")->AddComponent<UiText>();
    // A marker no option uses: a label that still reads "-" was never written by the manager.
    c.label->text = "-";
    c.left = n->CreateChild("Left")->AddComponent<Button>();
    c.right = n->CreateChild("Right")->AddComponent<Button>();
    return c;
}

// Appends the overlay's root to `roots`, which takes ownership, and returns handles to its parts.
// The manager gets its references here, by hand, before any frame runs.
SettingsOverlay AddSettings(std::vector<std::unique_ptr<Node>>& roots) {
    SettingsOverlay o;
    roots.push_back(Node::Create("SettingsCanvas"));
    o.root = roots.back().get();
    o.canvas = o.root->AddComponent<Canvas>();
    // Starts closed, so an enabled canvas later shows that the manager opened it.
    o.canvas->SetEnabled(false);
    MySettingsManager* m = o.manager = o.root->AddComponent<MySettingsManager>();
    o.title = o.root->CreateChild("Title")->AddComponent<UiText>();
    o.sound = Pictures(o.root, "Sound", 2);
    // One picture more than the switch has states; the tests use the third as a saved value and as
    // a stray.
    o.music = Pictures(o.root, "Music", 3);
    o.graphics = MakeChooser(o.root, "Graphics");
    o.ctrls = MakeChooser(o.root, "Ctrls");
    o.cams = MakeChooser(o.root, "Cams");
    o.done = o.root->CreateChild("Done");
    o.pauseBtns = o.root->CreateChild("PauseBtns");
    m->titleText = o.title;
    m->sound = o.sound;
    m->music = o.music;
    m->graphicsSettingsText = o.graphics.label;
    m->leftGraphicsBtn = o.graphics.left;
    m->rightGraphicsBtn = o.graphics.right;
    // The position in the list is the saved option: 0 is "Low", 1 "Medium" and 2 "High". The
    // controls and cameras below work the same way.
    m->graphicsStr = {"Low", "Medium", "High"};
    m->ctrlsSettingsText = o.ctrls.label;
    m->leftCtrlsBtn = o.ctrls.left;
    m->rightCtrlsBtn = o.ctrls.right;
    m->ctrlsStr = {"Buttons", "Tilt", "Wheel"};
    m->camsSettingsText = o.cams.label;
    m->leftCamsBtn = o.cams.left;
    m->rightCamsBtn = o.cams.right;
    m->camsStr = {"Near", "Far"};
    m->doneBtnObj = o.done;
    m->pauseBtnsObj = o.pauseBtns;
    return o;
}

class SettingsTest : public FrontendTest {
protected:
    SettingsOverlay overlay;
    // Counts how often the later scene built its own overlay, so a test can tell that a second one
    // really existed.
    int copies = 0;
    bool withLoading = false;  // the menu carries the loading overlay too

    void PauseButtons(bool loadingOverlay);

    void SetUp() override {
        FrontendTest::SetUp();
        recipes["Menu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("MenuRoot"));
            overlay = AddSettings(roots);
            // Read when the scene is loaded, not when the recipe is registered, so a test has to
            // set it before OpenMenu.
            if (withLoading) {
                roots.push_back(Node::Create("LoadingOverlay"));
                roots.back()->AddComponent<Canvas>()->SetEnabled(false);
                roots.back()->AddComponent<MyLoading>();
            }
        };
        // A later scene that carries its own copy of the overlay.
        recipes["VehicleSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("VehicleSelectionRoot"));
            // The handles of this copy are dropped on purpose: `overlay` keeps pointing at the
            // first one, which is the one expected to live on.
            AddSettings(roots);
            ++copies;
        };
        Plain("Racing");
        Plain("SnowEnv");
    }
    void OpenMenu() {
        ASSERT_TRUE(engine->LoadScene("Menu"));
        Frames(1);
    }
    // The index is the saved value the picture stands for, and it must be an existing child.
    bool Shown(Node* pictures, int i) const { return pictures->GetChild(i)->activeSelf(); }
};

TEST_F(SettingsTest, FreshInstallOpensAsTheSettingsScreen) {
    OpenMenu();
    // Created and enabled: the first-run values are written at once.
    auto& store = SettingsStore::Current();
    // HasKey is asked as well, to tell a written 0 from a key that was never stored.
    for (const char* key : {Keys::SoundStatus, Keys::MusicStatus, Keys::CtrlsStatus, Keys::CamsStatus}) {
        EXPECT_TRUE(store.HasKey(key)) << key;
        EXPECT_EQ(store.GetInt(key), 0) << key;
    }
    // Graphics is the one setting whose first-run value is not 0: it starts on the middle option,
    // "Medium".
    EXPECT_EQ(store.GetInt(Keys::GraphicsStatus), 1);

    // Neither stopped nor normal speed, so the checks can tell time left alone on opening from
    // time set to 1 on closing.
    engine->SetTimeScale(0.25f);
    MySettingsManager::Instance->HandleSettingsCanvas(true);
    EXPECT_TRUE(overlay.canvas->enabled());
    EXPECT_EQ(overlay.title->text, "SETTINGS");
    EXPECT_TRUE(overlay.done->activeSelf());
    EXPECT_FALSE(overlay.pauseBtns->activeSelf());
    EXPECT_TRUE(Shown(overlay.sound, 0));
    EXPECT_FALSE(Shown(overlay.sound, 1));
    EXPECT_TRUE(Shown(overlay.music, 0));
    EXPECT_EQ(overlay.graphics.label->text, "Medium");
    EXPECT_EQ(overlay.ctrls.label->text, "Buttons");
    EXPECT_EQ(overlay.cams.label->text, "Near");
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::TouchScreen);
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.25f);     // opening leaves time alone
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);  // the menus are not silenced

    MySettingsManager::Instance->HandleSettingsCanvas(false);
    EXPECT_FALSE(overlay.canvas->enabled());
    // Closing sets normal speed; it does not bring back the 0.25 from before.
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(SettingsTest, InTheRaceItIsThePauseScreenAndSilencesTheGame) {
    OpenMenu();
    ASSERT_TRUE(engine->LoadScene("Racing"));
    // The flag is what makes the same overlay open as the pause screen, so it has to be set before
    // HandleSettingsCanvas.
    MyGlobalValues::isGameplayScene = true;
    Frames(1);
    engine->SetTimeScale(0.0f);  // the pause button stops time before it opens the panel

    // The overlay was built by the menu scene, so this also shows that it outlived the change to
    // the race.
    ASSERT_TRUE(MySettingsManager::Instance);
    MySettingsManager::Instance->HandleSettingsCanvas(true);
    EXPECT_TRUE(overlay.canvas->enabled());
    EXPECT_EQ(overlay.title->text, "PAUSE");
    EXPECT_FALSE(overlay.done->activeSelf());
    EXPECT_TRUE(overlay.pauseBtns->activeSelf());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.0f);

    MySettingsManager::Instance->HandleSettingsCanvas(false);
    EXPECT_FALSE(overlay.canvas->enabled());
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FLOAT_EQ(engine->timeScale(), 1.0f);
}

// One table row: five saved values, then what the opened overlay should draw. The left and right
// flags tell whether that arrow can still be pressed.
struct StoredCase {
    const char* name;
    int sound, music, graphics, ctrls, cams;
    const char* graphicsLabel;
    bool graphicsLeft, graphicsRight;
    const char* ctrlsLabel;
    ControlScheme scheme;
    bool camsLeft, camsRight;
};

// GoogleTest finds this by argument type and uses it to print a row by name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsStored : public SettingsTest, public ::testing::WithParamInterface<StoredCase> {};

// The overlay draws whatever is saved: switch pictures, chooser labels, arrows that stop at the
// ends, and the control scheme the saved option stands for.
TEST_P(SettingsStored, RedrawsFromTheSavedSettings) {
    const StoredCase& c = GetParam();
    auto& store = SettingsStore::Current();
    // All five go in before OpenMenu, since the overlay takes them from the store as it comes up.
    store.SetInt(Keys::SoundStatus, c.sound);
    store.SetInt(Keys::MusicStatus, c.music);
    store.SetInt(Keys::GraphicsStatus, c.graphics);
    store.SetInt(Keys::CtrlsStatus, c.ctrls);
    store.SetInt(Keys::CamsStatus, c.cams);
    OpenMenu();
    MySettingsManager::Instance->HandleSettingsCanvas(true);

    EXPECT_TRUE(Shown(overlay.sound, c.sound));
    EXPECT_TRUE(Shown(overlay.music, c.music));
    // Picks a picture that should be hidden: number 1 when 0 is saved, otherwise number 0.
    EXPECT_FALSE(Shown(overlay.music, c.music == 0 ? 1 : 0));  // the others are left as they were
    EXPECT_EQ(overlay.graphics.label->text, c.graphicsLabel);
    EXPECT_EQ(overlay.graphics.left->interactable, c.graphicsLeft);
    EXPECT_EQ(overlay.graphics.right->interactable, c.graphicsRight);
    EXPECT_EQ(overlay.ctrls.label->text, c.ctrlsLabel);
    EXPECT_EQ(VehicleController::controlScheme(), c.scheme);
    EXPECT_EQ(overlay.cams.left->interactable, c.camsLeft);
    EXPECT_EQ(overlay.cams.right->interactable, c.camsRight);
    EXPECT_EQ(MySettingsManager::Instance->graphicsId, c.graphics);
    EXPECT_EQ(MySettingsManager::Instance->ctrlsId, c.ctrls);
    EXPECT_EQ(MySettingsManager::Instance->camsId, c.cams);
}

// Graphics has three options and cameras two, so saved 2 and 1 both disable the right arrow, and 0
// disables the left. The third control option, "Wheel", uses the same scheme as "Buttons". The row
// names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SettingsStored,
                         ::testing::Values(StoredCase{"FirstOptions", 0, 0, 0, 0, 0, "Low", false, true,
                                                      "Buttons", ControlScheme::TouchScreen, false, true},
                                           StoredCase{"TiltAndLastGraphics", 1, 2, 2, 1, 1, "High", true,
                                                      false, "Tilt", ControlScheme::Gyro, true, false},
                                           StoredCase{"ThirdControlIsButtons", 1, 1, 1, 2, 0, "Medium", true,
                                                      true, "Wheel", ControlScheme::TouchScreen, false,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, SavedValuesWithoutAPictureOrNameAreLoggedAndSkipped) {
    auto& store = SettingsStore::Current();
    // Out of range on purpose: the sound switch has pictures 0 and 1, and graphics has names 0 to
    // 2.
    store.SetInt(Keys::SoundStatus, 5);
    store.SetInt(Keys::GraphicsStatus, 7);
    // Capturing starts before the menu opens, so messages from both the start of the overlay and
    // its opening are caught.
    LogCapture log;
    OpenMenu();
    MySettingsManager::Instance->HandleSettingsCanvas(true);
    EXPECT_TRUE(overlay.canvas->enabled());
    EXPECT_FALSE(Shown(overlay.sound, 0));
    EXPECT_FALSE(Shown(overlay.sound, 1));
    EXPECT_EQ(overlay.graphics.label->text, "-");
    // Option 7 lies beyond the last one, so the right arrow is off, and the left one stays on as
    // the way back into range.
    EXPECT_TRUE(overlay.graphics.left->interactable);
    EXPECT_FALSE(overlay.graphics.right->interactable);
    EXPECT_TRUE(log.Contains("no picture 5 under the sound switch"));
    EXPECT_TRUE(log.Contains("saved graphics option 7"));
    EXPECT_EQ(overlay.ctrls.label->text, "Buttons");  // the rest still draws
}

TEST_F(SettingsTest, OneOverlayLivesForTheRun) {
    OpenMenu();
    // Kept as a plain address, to show later that the instance is the same object and not a copy
    // in its place.
    MySettingsManager* live = MySettingsManager::Instance.get();
    ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
    Frames(1);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(MySettingsManager::Instance.get(), live);
    // The second overlay was built, as `copies` shows, but one frame later its manager is gone.
    EXPECT_EQ(engine->FindComponents<MySettingsManager>().size(), 1u);
    MySettingsManager::Instance->HandleSettingsCanvas(true);
    EXPECT_TRUE(overlay.canvas->enabled());
}

// Adds an AudioManager with a click and a music source, and a car whose own source the manager is
// not told about, so the tests can see how far each mute reaches.
class SettingsSwitches : public SettingsTest {
protected:
    AudioSource* click = nullptr;
    AudioSource* musicSource = nullptr;
    AudioSource* engineSound = nullptr;

    void SetUp() override {
        SettingsTest::SetUp();
        // Copied by value before the entry is overwritten. A lambda that looked up recipes["Menu"]
        // when run would find itself and recurse without end.
        auto menu = recipes["Menu"];
        recipes["Menu"] = [this, menu](std::vector<std::unique_ptr<Node>>& roots) {
            menu(roots);
            roots.push_back(Node::Create("AudioManager"));
            Node* audio = roots.back().get();
            audio->SetTag("AudioManager");
            auto* manager = audio->AddComponent<VelmorPkg::AudioManager>();
            musicSource = audio->CreateChild("Music")->AddComponent<AudioSource>();
            click = audio->AddComponent<AudioSource>();
            manager->music = musicSource;
            manager->clip = click;
            roots.push_back(Node::Create("Car"));
            engineSound = roots.back()->AddComponent<AudioSource>();
        };
    }
};

TEST_F(SettingsSwitches, SoundOffSilencesEverySourceAndTwoFlipsUndoIt) {
    OpenMenu();
    auto& store = SettingsStore::Current();
    // For both switches 0 is on and 1 is off, so the first flip on a fresh store saves 1 and
    // mutes.
    MySettingsManager::Instance->SoundSettings();
    EXPECT_EQ(store.GetInt(Keys::SoundStatus), 1);
    EXPECT_FALSE(Shown(overlay.sound, 0));
    EXPECT_TRUE(Shown(overlay.sound, 1));
    EXPECT_TRUE(click->mute);
    // The car's source is not wired to the AudioManager, so muting it means that sound off reaches
    // beyond the manager's own sources.
    EXPECT_TRUE(engineSound->mute);
    EXPECT_TRUE(musicSource->mute) << "sound off takes the music with it";

    MySettingsManager::Instance->SoundSettings();
    EXPECT_EQ(store.GetInt(Keys::SoundStatus), 0);
    EXPECT_TRUE(Shown(overlay.sound, 0));
    EXPECT_FALSE(Shown(overlay.sound, 1));
    EXPECT_FALSE(click->mute);
    EXPECT_FALSE(engineSound->mute);
}

TEST_F(SettingsSwitches, MusicOffMutesOnlyTheMusicAndRedrawsAllItsPictures) {
    OpenMenu();
    // Turned on by hand to show that a flip hides all pictures but the chosen one, whereas opening
    // the overlay leaves the others as they were.
    overlay.music->GetChild(2)->SetActive(true);  // a stray picture from the content
    MySettingsManager::Instance->MusicSettings();
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::MusicStatus), 1);
    EXPECT_TRUE(musicSource->mute);
    EXPECT_FALSE(click->mute);
    EXPECT_FALSE(engineSound->mute);
    EXPECT_FALSE(Shown(overlay.music, 0));
    EXPECT_TRUE(Shown(overlay.music, 1));
    EXPECT_FALSE(Shown(overlay.music, 2));
    MySettingsManager::Instance->MusicSettings();
    EXPECT_FALSE(musicSource->mute);
}

TEST_F(SettingsTest, SwitchesWorkWithoutAnAudioManager) {
    OpenMenu();
    // The plain menu recipe has no AudioManager; the switches must still save their state when
    // there is nothing of its kind to mute.
    MySettingsManager::Instance->SoundSettings();
    MySettingsManager::Instance->MusicSettings();
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::SoundStatus), 1);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::MusicStatus), 1);
}

// Steps of one chooser from a saved start: where it lands, what is saved and shown, and which
// arrows are left.
TEST_F(SettingsTest, ChoosersStepStopAtTheEndsAndSaveTheirOption) {
    // The steps are pressed in turn, true for left and false for right; `left` and `right` tell
    // which arrows can be pressed afterwards.
    struct Case {
        const char* name;
        int start;
        std::vector<bool> steps;  // isLeft
        int end;
        const char* label;
        bool left, right;
    };
    // Traced by hand, the first row goes 0, 1, 2 and stays at 2, and BackAndForth goes 1, 2, 1, 0,
    // 1. In the last row a single left step from a stored 9 ends at 2, the last real option, and
    // not at 8.
    const Case cases[] = {
        {"RightToTheEnd", 0, {false, false, false}, 2, "High", true, false},
        {"LeftToTheStart", 2, {true, true, true}, 0, "Low", false, true},
        {"BackAndForth", 1, {false, true, true, false}, 1, "Medium", true, true},
        {"DamagedStoreComesBackInRange", 9, {true}, 2, "High", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The overlay lives for the whole run and reads the store as it comes up, so each row
        // needs a new fixture to see its own start value. The order keeps the pairs balanced: the
        // SetUp already done is closed here, and the last one is closed by GoogleTest.
        TearDown();  // a fresh run for each case
        SetUp();
        SettingsStore::Current().SetInt(Keys::GraphicsStatus, c.start);
        OpenMenu();
        for (bool isLeft : c.steps) MySettingsManager::Instance->GraphicsSettings(isLeft);
        // The option is held in four places, the manager, the store, the label and the renderer's
        // quality level, and they must agree after the last step.
        EXPECT_EQ(MySettingsManager::Instance->graphicsId, c.end);
        EXPECT_EQ(SettingsStore::Current().GetInt(Keys::GraphicsStatus), c.end);
        EXPECT_EQ(overlay.graphics.label->text, c.label);
        EXPECT_EQ(overlay.graphics.left->interactable, c.left);
        EXPECT_EQ(overlay.graphics.right->interactable, c.right);
        EXPECT_EQ(Application::qualityLevel(), c.end) << "the renderer draws the option shown";
    }
}

TEST_F(SettingsTest, EachChooserChangesWhatItNames) {
    OpenMenu();
    MySettingsManager& m = *MySettingsManager::Instance;
    // Checked before the canvas has been opened: loading the menu is enough to apply the saved
    // option.
    EXPECT_EQ(Application::qualityLevel(), 1) << "the saved graphics option applies from the start";

    // False steps to the right, from "Buttons" to "Tilt"; a second step reaches "Wheel", which
    // goes back to the touch scheme.
    m.CtrlsSettings(false);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::CtrlsStatus), 1);
    EXPECT_EQ(overlay.ctrls.label->text, "Tilt");
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::Gyro);
    m.CtrlsSettings(false);
    EXPECT_EQ(overlay.ctrls.label->text, "Wheel");
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::TouchScreen);

    EXPECT_EQ(ChaseCamera::view(), ChaseView::Near);
    m.CamsSettings(false);
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::CamsStatus), 1);
    EXPECT_EQ(overlay.cams.label->text, "Far");
    EXPECT_EQ(ChaseCamera::view(), ChaseView::Far);
    m.CamsSettings(true);
    EXPECT_EQ(ChaseCamera::view(), ChaseView::Near);

    // A left step from the first-run option 1 lands on 0, and the quality level follows at once.
    m.GraphicsSettings(true);
    EXPECT_EQ(Application::qualityLevel(), 0);
}

TEST_F(SettingsTest, SavedChoicesApplyWhenTheOverlayComesUp) {
    auto& store = SettingsStore::Current();
    store.SetInt(Keys::GraphicsStatus, 2);
    store.SetInt(Keys::CamsStatus, 1);
    store.SetInt(Keys::CtrlsStatus, 1);
    // The canvas stays closed in this test, so whatever applies the choices runs without the
    // player opening the settings.
    OpenMenu();
    EXPECT_EQ(Application::qualityLevel(), 2);
    EXPECT_EQ(ChaseCamera::view(), ChaseView::Far);
    EXPECT_EQ(VehicleController::controlScheme(), ControlScheme::Gyro);
}

TEST_F(SettingsTest, UpdateTitleSetsTheTitle) {
    OpenMenu();
    MySettingsManager::Instance->UpdateTitle("OPTIONS");
    EXPECT_EQ(overlay.title->text, "OPTIONS");
}

// The pause buttons. Resume closes the overlay and gives the game its time and sound back at
// once; Restart and Home do so only once the next scene is known to build, and a scene that
// cannot load leaves the race paused and silent under the overlay. Both with and without the
// loading overlay, which starts its load a frame late.
void SettingsTest::PauseButtons(bool loadingOverlay) {
    struct Case {
        const char* name;
        // A pointer to the button's handler, so one loop can press a different button for each
        // row.
        void (MySettingsManager::*button)();
        // Becomes MyGlobalValues::currentSceneName, the scene Restart loads. Resume and Home
        // ignore it: with "SnowEnv" here they end in "Racing" and "VehicleSelection".
        const char* currentScene;
        const char* opens;  // the scene open afterwards
        // True when the press should succeed and leave the overlay closed with time and sound
        // running. Resume counts as such although it loads no scene.
        bool loads;
    };
    const Case cases[] = {
        {"Resume", &MySettingsManager::Resume, "SnowEnv", "Racing", true},
        {"Restart", &MySettingsManager::Restart, "SnowEnv", "SnowEnv", true},
        {"Home", &MySettingsManager::Home, "SnowEnv", "VehicleSelection", true},
        {"Restart of a scene that is not there", &MySettingsManager::Restart, "NoSuchScene", "Racing", false},
    };
    // Has to come before OpenMenu, whose recipe decides by this flag whether to add the loading
    // overlay.
    withLoading = loadingOverlay;
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu is opened once and its overlay serves every row, so each row brings back the
        // race and its paused state itself.
        ASSERT_TRUE(engine->LoadScene("Racing"));
        MyGlobalValues::isGameplayScene = true;
        MyGlobalValues::currentSceneName = c.currentScene;
        Frames(1);
        // Time is stopped by the test, since opening the overlay does not do it.
        engine->SetTimeScale(0.0f);
        MySettingsManager::Instance->HandleSettingsCanvas(true);
        ASSERT_FLOAT_EQ(AudioListener::volume(), 0.0f);
        // A new capture for each row, so a message from one press cannot count for the next.
        LogCapture log;
        (MySettingsManager::Instance.get()->*c.button)();
        // Until the scene is known to build the race stays as it was.
        if (c.button != &MySettingsManager::Resume) {
            EXPECT_TRUE(overlay.canvas->enabled());
            EXPECT_FLOAT_EQ(engine->timeScale(), 0.0f);
        }
        // More than the one frame by which the loading overlay delays its load, so the same wait
        // serves both variants.
        Frames(6);
        EXPECT_TRUE(IsOpen(c.opens)) << engine->activeSceneName();
        EXPECT_EQ(overlay.canvas->enabled(), !c.loads);
        EXPECT_FLOAT_EQ(engine->timeScale(), c.loads ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.loads ? 1.0f : 0.0f);
        EXPECT_EQ(log.Contains("'NoSuchScene' did not load"), !c.loads);
        // The row that cannot load ends with the overlay open and time at 0, so both are put right
        // before the next row or the end of the test.
        MyGlobalValues::isGameplayScene = false;
        MySettingsManager::Instance->HandleSettingsCanvas(false);
    }
}

TEST_F(SettingsTest, PauseButtonsResumeRestartOrGoHome) {
    PauseButtons(false);
}

TEST_F(SettingsTest, PauseButtonsThroughTheLoadingOverlay) {
    PauseButtons(true);
}

TEST_F(SettingsTest, RestartWithoutASceneToReloadStaysPut) {
    OpenMenu();
    ASSERT_TRUE(engine->LoadScene("Racing"));
    MyGlobalValues::currentSceneName = "";
    LogCapture log;
    MySettingsManager::Instance->Restart();
    // Gives a late load the chance to happen, so finding the race still open means that none was
    // started.
    Frames(2);
    EXPECT_TRUE(IsOpen("Racing"));
    EXPECT_TRUE(log.Contains("no scene to load"));
}

}  // namespace
}  // namespace frontendtest
