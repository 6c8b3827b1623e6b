// The level list: which list shows, locks and captions from the unlock keys, the outline on the
// newest open card, the all-levels event, playing a tapped card through the scene's Loading
// panel, cards not named by a number, and the shift of a list toward its newest open level.
#include "frontend/LevelManager.h"
#include "frontend/Loading.h"
#include "frontend/MyShopManager.h"
#include "frontend/UnlockLvlAtFront.h"
#include "frontend_fixture.h"
#include "platform/ui/event_system.h"
#include "platform/ui/horizontal_layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// Pointers into the scene, set again by the recipe whenever "LevelSelection" is built. Tests that
// open it more than once must read them through the fixture and not keep copies.
struct ListScene {
    LevelManager* manager = nullptr;
    Node* racing = nullptr;
    Node* parking = nullptr;
    UiText* wallet = nullptr;
};

// A list object: view, viewport, content, and `count` cards named by their index, each with its
// button, "Lock" (not on card 0), "LevelText" and a hidden "Outline".
Node* List(Node& parent, const std::string& name, int count) {
    // The path Viewport/Content/<index> is what Card() looks up later, so the two must change
    // together.
    Node* list = parent.CreateChild(name);
    Node* content = list->CreateChild("Viewport")->CreateChild("Content");
    for (int i = 0; i < count; ++i) {
        Node* card = content->CreateChild(std::to_string(i));
        card->CreateChild("Button");
        // Card 0 has no lock at all, so code that walks the cards has to cope with a missing
        // "Lock" child.
        if (i > 0) card->CreateChild("Lock");
        // Every caption starts as "LEVEL 01", so any other number on a card was written by the
        // manager.
        card->CreateChild("LevelText")->AddComponent<UiText>()->text = "LEVEL 01";
        card->CreateChild("Outline")->SetActive(false);
    }
    return list;
}

class LevelListTest : public FrontendTest {
protected:
    ListScene s;
    void SetUp() override {
        FrontendTest::SetUp();
        Plain("Racing");
        Plain("Parking");
        Plain("Garage");
        recipes["LevelSelection"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("Canvas"));
            Node& canvas = *roots.back();
            s.racing = List(canvas, "RacingLevels", 4);
            // Ten cards take the captions up to a two-digit level number, which the four racing
            // cards cannot do.
            s.parking = List(canvas, "ParkingLevels", 10);
            s.wallet = canvas.CreateChild("TotalEarning")->AddComponent<UiText>();
            canvas.CreateChild("PlayBtn");
            roots.push_back(Node::Create("Loading"));
            roots.back()->CreateChild("LoadingPanel")->SetActive(false);
            roots.back()->AddComponent<Loading>();
            roots.push_back(Node::Create("LevelManager"));
            s.manager = roots.back()->AddComponent<LevelManager>();
            s.manager->racingLevelsScrollview = s.racing;
            s.manager->parkingLevelsScrollview = s.parking;
            s.manager->playBtn = canvas.Find("PlayBtn");
        };
    }
    // The mode and the unlock keys must be set before this call, because the list is filled in
    // while these two frames run.
    void Open() {
        ASSERT_TRUE(engine->LoadScene("LevelSelection"));
        Frames(2);
    }
    static Node* Card(Node* list, int i) { return list->Find("Viewport/Content/" + std::to_string(i)); }
    static bool Locked(Node* list, int i) {
        Node* lock = Card(list, i)->Find("Lock");
        // A card without a lock counts as open, the same as one whose lock is hidden.
        return lock && lock->activeSelf();
    }
    static bool Outlined(Node* list, int i) { return Card(list, i)->Find("Outline")->activeSelf(); }
    static std::string Caption(Node* list, int i) {
        return Card(list, i)->Find("LevelText")->GetComponent<UiText>()->text;
    }
    void TapCard(Node* list, int i) {
        // PlayLevel() takes no argument. It works from the selected button and the name of the
        // card above it, so the selection must be made first.
        EventSystem::SetSelected(Card(list, i)->Find("Button"));
        s.manager->PlayLevel();
    }
};

TEST_F(LevelListTest, FreshRacingListShowsLocksCaptionsAndTheFirstOutline) {
    MyGlobalValues::isRacingMode = true;
    SettingsStore::Current().SetInt(Keys::TotalEarning, 1234);
    Open();
    EXPECT_TRUE(s.racing->activeSelf());
    EXPECT_FALSE(s.parking->activeSelf());
    // Hidden on opening; it appears once a card has been tapped.
    EXPECT_FALSE(s.manager->playBtn->activeSelf());
    EXPECT_TRUE(MyGlobalValues::isFromLvlSelection);
    EXPECT_EQ(s.wallet->text, "1234");
    EXPECT_TRUE(Outlined(s.racing, 0));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(Locked(s.racing, i)) << i;
        EXPECT_FALSE(Outlined(s.racing, i)) << i;
    }
    // The test sets just the scroll view, so the manager must have found the content node below
    // it.
    EXPECT_EQ(s.manager->racingLevelsContent.get(), s.racing->Find("Viewport/Content"));
    struct Case {
        int index;
        const char* caption;
    } cases[] = {{0, "LEVEL 01"}, {1, "LEVEL 02"}, {8, "LEVEL 09"}, {9, "LEVEL 10"}};
    // The caption is the index plus one, padded to two digits: 8 gives "09" and 9 gives "10".
    // These are read from the parking list although the racing list is showing, so the hidden list
    // is captioned too.
    for (const Case& c : cases) EXPECT_EQ(Caption(s.parking, c.index), c.caption);
}

TEST_F(LevelListTest, WonParkingLevelsOpenTheirCardsAndTheNewestIsOutlined) {
    MyGlobalValues::isRacingMode = false;
    SettingsStore::Current().SetInt(Keys::ParkingLevelUnlock(1), 1);
    SettingsStore::Current().SetInt(Keys::ParkingLevelUnlock(2), 1);
    Open();
    EXPECT_TRUE(s.parking->activeSelf());
    EXPECT_FALSE(s.racing->activeSelf());
    EXPECT_FALSE(Locked(s.parking, 1));
    EXPECT_FALSE(Locked(s.parking, 2));
    EXPECT_TRUE(Locked(s.parking, 3));
    // Levels 1 and 2 are open, so the newest is 2 and the outline leaves card 0, where a fresh
    // list has it.
    EXPECT_TRUE(Outlined(s.parking, 2));
    EXPECT_FALSE(Outlined(s.parking, 0));
    EXPECT_TRUE(Locked(s.racing, 1));  // the other list's keys are its own
}

TEST_F(LevelListTest, AllLevelsEventOpensBothListsCompletely) {
    Open();
    // Stored before the event, which carries no data; the manager has to find the new state in the
    // store.
    SettingsStore::Current().SetInt(Keys::AllLevels, 1);
    MyShopManager::onAllLvlsUnlock.Raise();
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(Locked(s.racing, i)) << i;
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(Locked(s.parking, i)) << i;
    // With everything open, the newest card is the last of each list: 3 of four and 9 of ten.
    EXPECT_TRUE(Outlined(s.racing, 3));
    EXPECT_TRUE(Outlined(s.parking, 9));
    // Once the screen is gone it no longer listens.
    ASSERT_TRUE(engine->LoadScene("Garage"));
    // If the closed screen were still registered, this would call into a manager whose scene has
    // been replaced. Getting past the line is the check.
    MyShopManager::onAllLvlsUnlock.Raise();
}

TEST_F(LevelListTest, TappedCardPlaysItsLevelThroughTheLoadingPanel) {
    struct Case {
        bool racing;
        int card;
        const char* scene;
    } cases[] = {{false, 4, "Parking"}, {true, 2, "Racing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        MyGlobalValues::isRacingMode = c.racing;
        // The first case ends in another scene, so the level list is built anew for the second.
        Open();
        TapCard(c.racing ? s.racing : s.parking, c.card);
        // The card's name is used as the map index unchanged: card "4" selects map 4, although its
        // caption reads "LEVEL 05".
        EXPECT_EQ(MyGlobalValues::selectedMap, c.card);
        EXPECT_EQ(MyGlobalValues::currentSceneName, c.scene);
        EXPECT_TRUE(s.manager->playBtn->activeSelf());
        EXPECT_TRUE(engine->FindByPath("/Loading/LoadingPanel")->activeSelf());
        Frames(40);  // the panel's half second
        EXPECT_TRUE(IsOpen(c.scene));
    }
}

TEST_F(LevelListTest, CardNotNamedByANumberIsIgnoredWithAWarning) {
    MyGlobalValues::isRacingMode = false;
    // A value that a refused tap must leave alone. It differs from the 5 in the card's name, so a
    // partial read of "5b" would show up.
    MyGlobalValues::selectedMap = 3;
    Open();
    // Held in a variable because Card() searches by name and could not find the card once it is
    // renamed.
    Node* card = Card(s.parking, 5);
    card->SetName("5b");
    LogCapture log;
    EventSystem::SetSelected(card->Find("Button"));
    s.manager->PlayLevel();
    EXPECT_TRUE(log.Contains("'5b' is not named by a level number"));
    EXPECT_EQ(MyGlobalValues::selectedMap, 3);
    // Long enough for a scene change to finish, so still being in the level list shows that none
    // was started.
    Frames(40);
    EXPECT_TRUE(IsOpen("LevelSelection"));

    // Digits alone are accepted, so "007" is 7, while a sign, a space or a letter rejects the
    // whole name. "12" passes although no list is that long, since the parser knows no list
    // length; "99999999999" does not fit an int.
    struct Case {
        const char* name;
        int index;  // -1: not a level number
    } names[] = {{"0", 0},   {"12", 12}, {"007", 7}, {"", -1},   {"-1", -1},
                 {"+2", -1}, {" 3", -1}, {"3 ", -1}, {"1a", -1}, {"99999999999", -1}};
    for (const Case& c : names) {
        const auto got = LevelManager::CardIndex(c.name);
        EXPECT_EQ(got.value_or(-1), c.index) << '"' << c.name << '"';
    }
}

TEST_F(LevelListTest, BackGoesToTheGarage) {
    Open();
    s.manager->SwitchScene(std::string());
    Frames(40);
    EXPECT_TRUE(IsOpen("Garage"));
}

TEST_F(LevelListTest, ListShiftsOneStepPerOpenLevelOfItsOwnKeys) {
    MyGlobalValues::isRacingMode = false;
    SettingsStore::Current().SetInt(Keys::ParkingLevelUnlock(1), 1);
    // Levels 2 and 3 stay locked, so the gap shows that open levels are counted: two steps, not
    // four.
    SettingsStore::Current().SetInt(Keys::ParkingLevelUnlock(4), 1);
    SettingsStore::Current().SetInt(Keys::LevelUnlock(2), 1);  // the other list's: no step
    SettingsStore::Current().SetInt(Keys::AllLevels, 1);       // not a step either
    recipes["Shift"] = [](std::vector<std::unique_ptr<Node>>& roots) {
        roots.push_back(Node::Create("Content"));
        Node& content = *roots.back();
        auto* rect = content.AddComponent<RectTransform>();
        // Anchored to opposite corners, the rect is described by its offsets from the parent's
        // edges, which is why the test follows both offsets.
        rect->anchorMin = Vec2(0, 0);
        rect->anchorMax = Vec2(1, 1);
        rect->sizeDelta = Vec2(-20, -10);
        content.AddComponent<HorizontalLayoutGroup>();
        auto* shift = content.AddComponent<UnlockLvlAtFront>();
        shift->frontOffset = 280;
        // The suffix chooses which list's unlock keys are counted, so the single racing key stored
        // above adds no step.
        shift->unlockPrefId = Keys::ParkingLevelUnlockSuffix;
        for (int i = 0; i < 6; ++i) content.CreateChild(std::to_string(i));
    };
    ASSERT_TRUE(engine->LoadScene("Shift"));
    Node* content = engine->FindByPath("/Content");
    auto* rect = content->GetComponent<RectTransform>();
    // Taken before the first frame, as the shift happens while the frames run.
    const Vec2 min = rect->offsetMin(), max = rect->offsetMax();
    Frames(10);
    // The layout group has to be off once the shift is done, so that it no longer arranges the
    // content.
    EXPECT_FALSE(content->GetComponent<HorizontalLayoutGroup>()->enabled());
    // Two open levels times the step of 280 make 560. Both edges move left by the same amount, so
    // the width stays as it was, and the vertical offsets do not change.
    EXPECT_FLOAT_EQ(rect->offsetMin().x, min.x - 560);
    EXPECT_FLOAT_EQ(rect->offsetMax().x, max.x - 560);
    EXPECT_FLOAT_EQ(rect->offsetMin().y, min.y);
    EXPECT_FLOAT_EQ(rect->offsetMax().y, max.y);
}

}  // namespace
}  // namespace frontendtest
