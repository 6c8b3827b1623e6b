// The map screen of the newer menus: the three steppers, the mode tabs, picking a map by its
// button and Play into the map's landscape scene.
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "frontend/MapSelection.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MyLoading.h"
#include "frontend_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_text.h"

namespace frontendtest {
namespace {

using G = MyGlobalValues;

// Drives the map screen in a scene built in code and checks what each press leaves in the global
// choices, the labels and tabs, the log and the open scene. SetUp only registers the recipe; Open
// loads the scene, which runs the recipe and fills the pointers below, then lets one frame pass.
// Whatever the screen should find on arrival, be it a global or one of the two flags, must
// therefore be set before Open. The parameterised suites derive from this fixture and feed it
// tables of cases.
class MapSelectionTest : public FrontendTest {
protected:
    MapSelection* screen = nullptr;
    UiText* laps = nullptr;
    UiText* cars = nullptr;
    UiText* difficulty = nullptr;
    Node* panel = nullptr;
    Node* lapBtn = nullptr;
    std::vector<Node*> tabs;
    Canvas* overlay = nullptr;  // the loading overlay, when a test asks for one
    Canvas* header = nullptr;   // the wallet header, when a test asks for one
    // The recipe reads both flags while it builds the scene, so they have no effect on a scene
    // that is already open.
    bool withOverlay = false;
    bool withHeader = false;

    void SetUp() override {
        FrontendTest::SetUp();
        for (const char* env : {"TraditionalEnv", "SnowEnv", "DessertEnv"}) Plain(env);
        recipes["MapSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            // The single pointers are overwritten by each build, but this list would grow;
            // clearing it keeps index t on tab t of the newest scene.
            tabs.clear();
            roots.push_back(Node::Create("MapSelectionRoot"));
            Node* root = roots.back().get();
            root->AddComponent<Canvas>();
            screen = root->AddComponent<MapSelection>();
            laps = root->CreateChild("Laps")->AddComponent<UiText>();
            cars = root->CreateChild("Cars")->AddComponent<UiText>();
            difficulty = root->CreateChild("Difficulty")->AddComponent<UiText>();
            // A marker no difficulty name matches, so a test can tell a label left alone from one
            // that was written.
            difficulty->text = "?";
            panel = root->CreateChild("StatisticsPanel");
            panel->SetActive(false);
            lapBtn = root->CreateChild("LapBtn");
            // Tab 0 holds maps 0..3, tab 1 maps 0..2, tab 2 map 1; a label that is not a button
            // carries a number too.
            const std::vector<std::vector<int>> maps = {{0, 1, 2, 3}, {0, 1, 2}, {1}};
            for (size_t t = 0; t < maps.size(); ++t) {
                Node* tab = root->CreateChild("Tab" + std::to_string(t));
                tab->SetActive(t == 0);
                for (int m : maps[t]) {
                    // The leading zero makes the two-digit prefix SelectMap reads, so map 2
                    // becomes "02Map"; this holds for indexes below 10.
                    Node* b = tab->CreateChild("0" + std::to_string(m) + "Map");
                    b->AddComponent<Button>();
                    b->CreateChild("Label");
                }
                // It starts with two digits but has no Button, so an index scan that went by names
                // alone would wrongly report map 9.
                tab->CreateChild("09 label");
                tabs.push_back(tab);
                // The screen gets the tabs in the same order as the fixture's list, so ShowMaps(t)
                // and tabs[t] mean the same tab.
                screen->mapTabs.push_back(tab);
            }
            screen->lapsSettingsText = laps;
            screen->aiCarsSettingsText = cars;
            screen->aiComplexitySettingsText = difficulty;
            screen->statisticsPanel = panel;
            screen->lapBtnObj = lapBtn;
            if (withOverlay) {
                roots.push_back(Node::Create("LoadingOverlay"));
                overlay = roots.back()->AddComponent<Canvas>();
                roots.back()->AddComponent<MyLoading>();
            }
            if (withHeader) {
                roots.push_back(Node::Create("Header"));
                header = roots.back()->AddComponent<Canvas>();
                // Starts hidden, so finding it enabled after Open proves that the screen switched
                // it on.
                header->SetEnabled(false);
                roots.back()->AddComponent<MyHeaderManager>();
            }
        };
    }
    void Open() {
        ASSERT_TRUE(engine->LoadScene("MapSelection"));
        Frames(1);
    }
    // A tap on a map button: it becomes the current selection, and its click picks the map.
    void TapMap(Node* button) {
        // SelectMap takes no argument and works from the current selection, so the button has to
        // be selected before the call.
        EventSystem::SetSelected(button);
        screen->SelectMap();
    }
    // Usable only after Open has filled the list, and with a tab from 0 to 2, since the index is
    // not checked.
    Node* MapButton(int tab, const std::string& name) { return tabs[tab]->Find(name); }
};

TEST_F(MapSelectionTest, FreshRunReadsTheDefaults) {
    withOverlay = withHeader = true;
    Open();
    EXPECT_EQ(laps->text, "1");
    EXPECT_EQ(cars->text, "5");
    EXPECT_EQ(difficulty->text, "MEDIUM");
    EXPECT_EQ(screen->lapsId, 1);
    EXPECT_EQ(screen->totalAICarsId, 5);
    EXPECT_EQ(screen->aiComplxtyId, 1);
    EXPECT_FALSE(overlay->enabled());  // the screen hides the loading overlay it came through
    EXPECT_TRUE(header->enabled());    // and brings the header back after a race
}

// The globals are written before Open because the screen copies them into its labels as it starts;
// difficulty 2 reads as HARD.
TEST_F(MapSelectionTest, StartsFromTheChoicesOfTheLastVisit) {
    G::totalLaps = 4;
    G::totalAICars = 2;
    G::aiCmplx = 2;
    Open();
    EXPECT_EQ(laps->text, "4");
    EXPECT_EQ(cars->text, "2");
    EXPECT_EQ(difficulty->text, "HARD");
}

TEST_F(MapSelectionTest, ADifficultyWithoutANameLeavesTheLabelAndWarns) {
    G::aiCmplx = 7;
    // Capturing starts before Open because the warning is written while the screen starts up, not
    // on a later press.
    LogCapture log;
    Open();
    EXPECT_EQ(difficulty->text, "?");
    EXPECT_TRUE(log.Contains("Warning: MapSelection: difficulty 7 has no name"));
}

// One stepper run: start goes into the global before the screen opens, the presses are applied in
// order, and expected must then be in both the global and the label.
struct StepCase {
    const char* name;
    int start;
    std::vector<bool> presses;  // true: left
    int expected;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

// Each stepper has a fixture type of its own because a TEST_P runs with the values instantiated
// for its suite; one shared type would run every table against every stepper.
class LapSteps : public MapSelectionTest, public ::testing::WithParamInterface<StepCase> {};
class CarSteps : public MapSelectionTest, public ::testing::WithParamInterface<StepCase> {};
class DifficultySteps : public MapSelectionTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(LapSteps, AtLeastOneLapAndNoUpperBound) {
    const StepCase& c = GetParam();
    G::totalLaps = c.start;
    Open();
    for (bool left : c.presses) screen->LapsSettings(left);
    EXPECT_EQ(G::totalLaps, c.expected);
    EXPECT_EQ(laps->text, std::to_string(c.expected));
}

TEST_P(CarSteps, OneToSevenComputerCars) {
    const StepCase& c = GetParam();
    G::totalAICars = c.start;
    Open();
    for (bool left : c.presses) screen->AIVehicleSettings(left);
    EXPECT_EQ(G::totalAICars, c.expected);
    EXPECT_EQ(cars->text, std::to_string(c.expected));
}

// Expected values must stay within 0 to 2: DifficultyWord returns null outside that range, and the
// label comparison needs a real string.
TEST_P(DifficultySteps, EasyToHard) {
    const StepCase& c = GetParam();
    G::aiCmplx = c.start;
    Open();
    // Created after Open, so the line looked for below has to come from a press and not from the
    // screen starting up.
    LogCapture log;
    for (bool left : c.presses) screen->AIVehicleCmplxSettings(left);
    EXPECT_EQ(G::aiCmplx, c.expected);
    EXPECT_EQ(difficulty->text, MapSelection::DifficultyWord(c.expected));
    EXPECT_TRUE(log.Contains("aiComplxtyId " + std::to_string(c.expected)));
}

// The top of the lap range: from kMax - 1 the first right press reaches kMax and the second must
// stay there, since signed overflow is undefined behaviour.
constexpr int kMax = std::numeric_limits<int>::max();
const bool L = true, R = false;

// The lower limit applies to the result of either press: 2 goes 1, 1, 1 under three lefts, and -5
// stepped left is raised to 1 rather than becoming -6.
INSTANTIATE_TEST_SUITE_P(Table, LapSteps,
                         ::testing::Values(StepCase{"DownStopsAtOne", 2, {L, L, L}, 1},
                                           StepCase{"UpHasNoLimit", 1, {R, R, R, R, R, R, R, R, R, R}, 11},
                                           StepCase{"UpStopsAtTheIntRange", kMax - 1, {R, R}, kMax},
                                           StepCase{"ZeroComesUpToOne", 0, {R}, 1},
                                           StepCase{"NegativeGoesDownToOne", -5, {L}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A start outside 1 to 7 is pulled to the nearest limit by a single press: 99 stepped left gives
// 7, not 98, and -3 stepped right gives 1, not -2.
INSTANTIATE_TEST_SUITE_P(Table, CarSteps,
                         ::testing::Values(StepCase{"FiveDownToThree", 5, {L, L}, 3},
                                           StepCase{"DownStopsAtOne", 2, {L, L, L}, 1},
                                           StepCase{"UpStopsAtSeven", 5, {R, R, R, R}, 7},
                                           StepCase{"TooManyComeBackDown", 99, {L}, 7},
                                           StepCase{"TooFewComeBackUp", -3, {R}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ends do not wrap around: three rights from 1 give 2, 2, 2, and two lefts give 0, 0. A start
// of 9 stepped left lands on 2.
INSTANTIATE_TEST_SUITE_P(Table, DifficultySteps,
                         ::testing::Values(StepCase{"RightOnHardKeepsHard", 1, {R, R, R}, 2},
                                           StepCase{"LeftStopsAtEasy", 1, {L, L}, 0},
                                           StepCase{"BackUpToMedium", 0, {R}, 1},
                                           StepCase{"OutOfRangeComesBack", 9, {L}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order matters: tab 1 is entered twice and left once for tab 0 and once for tab 2, so the lap
// button must come back as well as disappear.
TEST_F(MapSelectionTest, ModeTabsShowTheirMapsAndModeOneHidesTheLaps) {
    Open();
    struct {
        int tab;
        bool laps;
    } steps[] = {{1, false}, {0, true}, {1, false}, {2, true}};
    for (auto& s : steps) {
        screen->ShowMaps(s.tab);
        EXPECT_EQ(G::selectedMode, s.tab);
        EXPECT_EQ(lapBtn->activeSelf(), s.laps) << "tab " << s.tab;
        // Checks all three tabs after each step, so the chosen one is shown and the other two are
        // hidden.
        for (int t = 0; t < 3; ++t) EXPECT_EQ(tabs[t]->activeSelf(), t == s.tab) << "tab " << s.tab;
    }
}

TEST_F(MapSelectionTest, ATabThatDoesNotExistWarnsAndChangesNothing) {
    Open();
    // Moves off the opening state first. With mode 1 chosen and the lap button hidden, a bad index
    // that fell back to tab 0 would be noticed.
    screen->ShowMaps(1);
    LogCapture log;
    // 3 is one past the last tab and -1 lies below the first; each call must add its own warning,
    // hence the count of 2.
    for (int tab : {3, -1}) screen->ShowMaps(tab);
    EXPECT_EQ(log.Count("Warning: MapSelection: no map tab"), 2u);
    EXPECT_EQ(G::selectedMode, 1);
    EXPECT_TRUE(tabs[1]->activeSelf());
    EXPECT_FALSE(lapBtn->activeSelf());
}

TEST_F(MapSelectionTest, TheMapsAreTheButtonsOnTheTabs) {
    Open();
    // Maps 0 to 3 are all on tab 0, so the repeats on the other tabs must collapse, and the 9 from
    // the plain label must not appear.
    EXPECT_EQ(screen->MapIndexes(), (std::set<int>{0, 1, 2, 3}));
}

struct PlayCase {
    int map;
    const char* scene;
};

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << "map " << c.map;
}

class MapPlay : public MapSelectionTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(MapPlay, PickedMapLoadsItsLandscape) {
    const PlayCase& c = GetParam();
    Open();
    TapMap(MapButton(0, "0" + std::to_string(c.map) + "Map"));
    EXPECT_EQ(G::selectedMap, c.map);
    EXPECT_TRUE(panel->activeSelf());
    screen->Play();
    // Play stores the scene name during the call itself; the scene opens only in the frames that
    // follow.
    EXPECT_EQ(G::currentSceneName, c.scene);
    Frames(2);
    EXPECT_TRUE(IsOpen(c.scene));
}

// Maps 2 and 3 share one landscape, so the scene name alone does not tell which map was picked.
INSTANTIATE_TEST_SUITE_P(Table, MapPlay,
                         ::testing::Values(PlayCase{0, "TraditionalEnv"}, PlayCase{1, "SnowEnv"},
                                           PlayCase{2, "DessertEnv"}, PlayCase{3, "DessertEnv"}),
                         [](const auto& info) { return "Map" + std::to_string(info.param.map); });

TEST_F(MapSelectionTest, PlayGoesThroughTheLoadingOverlayWhenThereIsOne) {
    withOverlay = true;
    Open();
    // Changed after the screen opened with 1 lap, so the 2 checked at the end shows that neither
    // the pick nor Play puts the opening value back.
    G::totalLaps = 2;
    TapMap(MapButton(0, "01Map"));
    screen->Play();
    EXPECT_TRUE(overlay->enabled());
    Frames(3);
    EXPECT_TRUE(IsOpen("SnowEnv"));
    // MyLoading outlives the map screen's scene, so its last load can still be read here; the
    // assertion stops the test before a null pointer is followed.
    ASSERT_TRUE(MyLoading::Instance && MyLoading::Instance->currentLoad());
    EXPECT_EQ(MyLoading::Instance->currentLoad()->sceneName, "SnowEnv");
    EXPECT_EQ(G::totalLaps, 2);
}

struct BadPick {
    const char* name;
    const char* button;  // null: nothing selected
    const char* log;
};

void PrintTo(const BadPick& c, std::ostream* os) {
    *os << c.name;
}

class MapBadPick : public MapSelectionTest, public ::testing::WithParamInterface<BadPick> {};

// A button with a bad name or a map the screen does not offer picks nothing, and Play then
// plays the map picked before.
TEST_P(MapBadPick, WarnsAndKeepsThePreviousMap) {
    const BadPick& c = GetParam();
    Open();
    // A valid pick comes first so that there is a previous map to keep: selectedMap is 2 from here
    // on.
    TapMap(MapButton(0, "02Map"));
    // The valid pick opened the panel; closing it makes a bad pick that opens it again visible.
    panel->SetActive(false);
    LogCapture log;
    if (c.button) {
        // Outside the tabs, as the screen's other buttons are.
        Node* b = screen->node()->CreateChild(c.button);
        b->AddComponent<Button>();
        EventSystem::SetSelected(b);
    } else {
        EventSystem::SetSelected(nullptr);
    }
    screen->SelectMap();
    EXPECT_EQ(G::selectedMap, 2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(log.Contains(c.log)) << c.log;
    screen->Play();
    Frames(2);
    EXPECT_TRUE(IsOpen("DessertEnv"));
}

// The log column holds a fragment to search for. "07Map" passes the two-digit check and fails only
// because 7 is not among maps 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Table, MapBadPick,
    ::testing::Values(BadPick{"OneDigit", "1",
                              "Warning: MapSelection: button '1' does not start with a two-digit"},
                      BadPick{"Letters", "Snow", "does not start with a two-digit map index"},
                      BadPick{"Empty", "", "does not start with a two-digit map index"},
                      BadPick{"MapNotOffered", "07Map", "map 7 of button '07Map' is not one of the maps"},
                      BadPick{"NothingSelected", nullptr, "no map button was tapped"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapSelectionTest, PlayRefusesAMapTheScreenDoesNotOffer) {
    Open();
    // Written straight into the global, past the check in SelectMap, so Play has to test the map
    // for itself.
    G::selectedMap = 5;
    LogCapture log;
    screen->Play();
    Frames(2);
    EXPECT_TRUE(IsOpen("MapSelection"));
    // The refusal comes before Play stores a scene name, so the global is still empty.
    EXPECT_TRUE(G::currentSceneName.empty());
    EXPECT_TRUE(log.Contains("Warning: MapSelection: map 5 is not one of the maps on the tabs; not playing"));
}

// Both functions are static, so no screen or scene is built. EnvSceneName gives DessertEnv even
// for 5 and -1, so a bad map cannot be recognised by its scene name, while DifficultyWord answers
// null.
TEST(MapSelectionNames, LandscapeAndDifficultyNames) {
    EXPECT_STREQ(MapSelection::EnvSceneName(0), "TraditionalEnv");
    EXPECT_STREQ(MapSelection::EnvSceneName(1), "SnowEnv");
    for (int m : {2, 3, 5, -1}) EXPECT_STREQ(MapSelection::EnvSceneName(m), "DessertEnv");
    EXPECT_STREQ(MapSelection::DifficultyWord(0), "EASY");
    EXPECT_STREQ(MapSelection::DifficultyWord(1), "MEDIUM");
    EXPECT_STREQ(MapSelection::DifficultyWord(2), "HARD");
    EXPECT_EQ(MapSelection::DifficultyWord(3), nullptr);
    EXPECT_EQ(MapSelection::DifficultyWord(-1), nullptr);
}

}  // namespace
}  // namespace frontendtest
