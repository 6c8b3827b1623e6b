// The wallet header: its refresh from the saved settings, the free-coins video, the name edit,
// the shop, settings and corner buttons, and the one copy that lives for the run.
#include <climits>
#include <string>
#include <vector>

#include "ads/PkgManager.h"
#include "frontend/MyHeaderManager.h"
#include "frontend/MySettingsManager.h"
#include "frontend/MyShopManager.h"
#include "frontend_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_text.h"
#include "state/StoredKeys.h"

namespace frontendtest {
namespace {

// Pointers to the parts of one built header. The nodes themselves belong to the roots vector that
// AddHeader fills, so this struct owns nothing.
struct HeaderOverlay {
    Canvas* canvas = nullptr;
    MyHeaderManager* manager = nullptr;
    Node* exit = nullptr;
    Node* back = nullptr;
    InputField* field = nullptr;
    UiText* name = nullptr;
    Button* shop = nullptr;
    UiText* coins = nullptr;
    UiText* diamonds = nullptr;
};

UiText* Label(Node* parent, const std::string& name) {
    auto* t = parent->CreateChild(name)->AddComponent<UiText>();
    // The dash stands for "not written yet": a label that still shows it was never refreshed by
    // the header.
    t->text = "-";
    return t;
}

// Built the way the content lays it out: the name label is the field's own text.
HeaderOverlay AddHeader(std::vector<std::unique_ptr<Node>>& roots) {
    HeaderOverlay h;
    roots.push_back(Node::Create("MyHeaderManager"));
    Node* root = roots.back().get();
    h.canvas = root->AddComponent<Canvas>();
    h.manager = root->AddComponent<MyHeaderManager>();
    h.exit = root->CreateChild("ExitBtn");
    h.back = root->CreateChild("BackBtn");
    // A header starts with the exit button showing and the back button hidden. The corner-button
    // tests depend on this start.
    h.back->SetActive(false);
    Node* fieldNode = root->CreateChild("NameField");
    h.field = fieldNode->AddComponent<InputField>();
    // The same limit as in the name table below, but a test that assigns the field's text directly
    // bypasses the field, so SetName() has to apply the limit itself.
    h.field->characterLimit = 16;
    h.name = Label(fieldNode, "Text");
    h.field->textComponent = h.name;
    h.shop = root->CreateChild("ShopBtn")->AddComponent<Button>();
    h.coins = Label(root, "Coins");
    h.diamonds = Label(root, "Diamonds");
    MyHeaderManager* m = h.manager;
    m->exitBtnObj = h.exit;
    m->backBtnObj = h.back;
    m->nameTextField = h.field;
    m->nameText = h.name;
    m->shopBtn = h.shop;
    m->totalCoinsText = h.coins;
    m->totalDiamondsText = h.diamonds;
    return h;
}

class HeaderTest : public FrontendTest {
protected:
    HeaderOverlay header;
    Canvas* shopCanvas = nullptr;
    Canvas* settingsCanvas = nullptr;
    // The "Menu" recipe reads these when the scene is built, so a test must set them before
    // OpenMenu().
    bool withShop = false, withSettings = false;

    void SetUp() override {
        FrontendTest::SetUp();
        // The reward event is static. It is cleared here and again in TearDown, so listener counts
        // in a test start from zero.
        VelmorPkg::PkgManager::grantReward.Clear();
        recipes["Menu"] = [this](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("MenuRoot"));
            // Stored in the fixture, unlike the header that "VehicleSelection" builds, so this
            // member keeps pointing at the first header after a scene change.
            header = AddHeader(roots);
            if (withShop) {
                roots.push_back(Node::Create("MyShopManager"));
                shopCanvas = roots.back()->AddComponent<Canvas>();
                // Shop and settings canvases start disabled, so a test can tell when a button has
                // opened them.
                shopCanvas->SetEnabled(false);
                roots.back()->AddComponent<MyShopManager>();
            }
            if (withSettings) {
                roots.push_back(Node::Create("MySettingsManager"));
                settingsCanvas = roots.back()->AddComponent<Canvas>();
                settingsCanvas->SetEnabled(false);
                roots.back()->AddComponent<MySettingsManager>();
            }
        };
        recipes["VehicleSelection"] = [](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create("VehicleSelectionRoot"));
            AddHeader(roots);  // a later scene's own copy
        };
        Plain("MapSelection");
    }
    void TearDown() override {
        // The base goes first because it destroys the engine. Components can still leave the event
        // then, and the clear after it removes whatever remains.
        FrontendTest::TearDown();
        VelmorPkg::PkgManager::grantReward.Clear();
    }
    void OpenMenu() {
        ASSERT_TRUE(engine->LoadScene("Menu"));
        Frames(1);
    }
    void Video(const std::string& type) {
        // The type has to be set before the event is raised, because the event passes no argument
        // and the header looks here to learn which video was watched.
        MyGlobalValues::rewardType = type;
        VelmorPkg::PkgManager::grantReward.Raise();
    }
    int Coins() const { return SettingsStore::Current().GetInt(Keys::TotalCoins); }
};

TEST_F(HeaderTest, FreshInstallReadsUntitledAndAnEmptyWallet) {
    OpenMenu();
    EXPECT_EQ(header.name->text, "UNTITLED");
    EXPECT_EQ(header.field->text, "UNTITLED");
    // The default name is saved at once, while the wallet is only read: the check at the end finds
    // no coins key.
    EXPECT_EQ(SettingsStore::Current().GetString(Keys::PlayerName), "UNTITLED");
    EXPECT_EQ(header.coins->text, "0");
    EXPECT_EQ(header.diamonds->text, "0");
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::TotalCoins)) << "reading the wallet writes nothing";
}

TEST_F(HeaderTest, RefreshShowsTheWalletAndHidingKeepsItCurrent) {
    auto& store = SettingsStore::Current();
    store.SetInt(Keys::TotalCoins, 12345);
    store.SetInt(Keys::TotalDiamonds, 70);
    store.SetString(Keys::PlayerName, "Mei");
    OpenMenu();
    EXPECT_EQ(header.coins->text, "12345");
    EXPECT_EQ(header.diamonds->text, "70");
    EXPECT_EQ(header.name->text, "Mei");

    header.manager->HandleHeaderCanvas(false);  // the race hides it ...
    EXPECT_FALSE(header.canvas->enabled());
    // Written straight to the store while the header is hidden: 12345 plus 800 is 13145. The label
    // can catch up only if showing the header reads the store again.
    store.SetInt(Keys::TotalCoins, 13145);     // ... and the results pay
    header.manager->HandleHeaderCanvas(true);  // the next menu screen shows it again
    EXPECT_TRUE(header.canvas->enabled());
    EXPECT_EQ(header.coins->text, "13145");
}

TEST_F(HeaderTest, AFreeCoinsVideoPaysOnceAndOtherVideosPayNothingHere) {
    OpenMenu();
    // Switched off and on again as scenes come and go: still one listener.
    for (int i = 0; i < 3; ++i) {
        header.manager->SetEnabled(false);
        header.manager->SetEnabled(true);
    }
    // Enabling adds the listener and disabling removes it. If the removal were lost, three rounds
    // would leave several listeners and one video would pay several times.
    EXPECT_EQ(VelmorPkg::PkgManager::grantReward.ListenerCount(), 1u);
    LogCapture log;
    Video("dcoins");
    EXPECT_EQ(Coins(), MyHeaderManager::kFreeCoins);
    EXPECT_EQ(header.coins->text, "100");
    EXPECT_TRUE(log.Contains("MyGlobalValues.rewardType dcoins"));
    // These types raise the same event and reach the same listener, so the header must tell them
    // apart by type and leave the balance at 100.
    for (const char* other : {"addcoins", "allcars", "alllvls", "BuyCar", ""}) Video(other);
    EXPECT_EQ(Coins(), 100);

    header.manager->SetEnabled(false);  // a disabled header hears nothing
    Video("dcoins");
    EXPECT_EQ(Coins(), 100);
}

TEST_F(HeaderTest, AFullWalletStaysFull) {
    // There is room for 40 more coins, but the video pays 100. A plain sum would pass INT_MAX by
    // 60 and overflow, so the wallet has to stop at the limit.
    SettingsStore::Current().SetInt(Keys::TotalCoins, INT_MAX - 40);
    OpenMenu();
    Video("dcoins");
    EXPECT_EQ(Coins(), INT_MAX);
    EXPECT_EQ(header.coins->text, std::to_string(INT_MAX));
}

TEST_F(HeaderTest, TheFreeCoinsButtonAsksForAVideoOnlyWithTheAdvertManager) {
    OpenMenu();
    // A known value from another offer is set first, so an untouched reward type can be told from
    // one the button wrote.
    MyGlobalValues::rewardType = "BuyCar";
    header.manager->ShowRewarded();  // a low-memory device: no advert manager
    EXPECT_EQ(MyGlobalValues::rewardType, "BuyCar");

    engine->CreateNode("PkgManager")->AddComponent<VelmorPkg::PkgManager>();
    // The advert manager needs a frame to start before its Instance is relied on.
    Frames(1);
    ASSERT_TRUE(VelmorPkg::PkgManager::Instance);
    header.manager->ShowRewarded();
    EXPECT_EQ(MyGlobalValues::rewardType, "dcoins");
}

struct NameCase {
    // Also used as the suffix of the generated test name, so it must be unique in the table and
    // made of letters and digits.
    const char* name;
    const char* typed;
    const char* kept;  // saved and shown afterwards
};

// GoogleTest finds this by argument lookup and prints the case name in its messages, instead of
// the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class HeaderNames : public HeaderTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HeaderNames, TheTypedNameIsCleanedOrTheOldOneStays) {
    // This is the old name that must survive when the typed text has nothing usable in it.
    SettingsStore::Current().SetString(Keys::PlayerName, "Rhea");
    OpenMenu();
    const NameCase& c = GetParam();
    header.field->text = c.typed;  // as the field hands it over, unfiltered
    header.manager->SetName();
    // Store, label and field must agree. A refused name therefore also has to be put back into the
    // field, which still holds the typed text.
    EXPECT_EQ(SettingsStore::Current().GetString(Keys::PlayerName), c.kept);
    EXPECT_EQ(header.name->text, c.kept);
    EXPECT_EQ(header.field->text, c.kept);
}

// "Maximilian Alexander" is cut after ten letters, a space and five letters, which makes sixteen.
// "Ko\x01" and "fi\n" are separate literals because the f would otherwise be read as part of the
// hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderNames,
    ::testing::Values(
        NameCase{"Plain", "Tomas", "Tomas"}, NameCase{"Trimmed", "  Anouk  ", "Anouk"},
        NameCase{"EmptyKeepsTheOld", "", "Rhea"}, NameCase{"BlankKeepsTheOld", "    ", "Rhea"},
        NameCase{"InvisibleKeepsTheOld", "\xE2\x80\x8B\t", "Rhea"},
        NameCase{"CutToSixteen", "Maximilian Alexander", "Maximilian Alexa"},
        NameCase{"ControlsDropped",
                 "Ko\x01"
                 "fi\n",
                 "Kofi"},
        NameCase{"CharactersNotBytes",
                 "\xC3\x89\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
                 "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
                 "\xA9\xC3\xA9\xC3\xA9",
                 "\xC3\x89\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
                 "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderTest, TypingANameThroughTheFieldSavesItOnReturn) {
    OpenMenu();
    header.field->ActivateInputField();
    ASSERT_TRUE(header.field->isFocused());
    // Drops the actions already attached to the field, so the name is saved by the listener added
    // next and by nothing else.
    header.field->onEndEdit.actions = {};
    // Registered with the fixture as its key, which lets the last line of the test remove it. The
    // lambda captures the fixture, so it must not stay behind.
    header.field->endEdit.Add(this, [this](const std::string&) { header.manager->SetName(); });
    header.field->SetText("");
    header.field->SetText(" Dario ");
    // A reward arriving mid-edit leaves the typing alone.
    Video("dcoins");
    // The spaces are still there: trimming happens in SetName(), not while typing, and the refresh
    // after the reward must not replace the text with the saved name.
    EXPECT_EQ(header.name->text, " Dario ");
    // Leaving the field ends the edit, which calls the listener above and so SetName().
    header.field->DeactivateInputField();
    EXPECT_EQ(SettingsStore::Current().GetString(Keys::PlayerName), "Dario");
    EXPECT_EQ(header.name->text, "Dario");
    header.field->endEdit.Remove(this);
}

TEST_F(HeaderTest, TheShopButtonOpensTheShopAndClosingBringsBackTheRightCornerButton) {
    // Must come before OpenMenu(), since the recipe checks it while building the scene.
    withShop = true;
    OpenMenu();
    ASSERT_TRUE(MyShopManager::Instance);
    header.manager->ShowShopPanel();
    EXPECT_TRUE(shopCanvas->enabled());
    EXPECT_FALSE(header.exit->activeSelf());
    // The shop button is locked while the shop is open, and closing the shop has to unlock it
    // again.
    EXPECT_FALSE(header.shop->interactable);
    MyShopManager::Instance->HandleShopCanvas(false);
    EXPECT_FALSE(shopCanvas->enabled());
    EXPECT_TRUE(header.shop->interactable);
    EXPECT_TRUE(header.exit->activeSelf());
    EXPECT_FALSE(header.back->activeSelf());

    // This scene's recipe has neither a header nor a shop. The calls below still work because both
    // are kept from the first scene.
    ASSERT_TRUE(engine->LoadScene("MapSelection"));
    header.manager->ShowBackBtn();
    EXPECT_TRUE(header.back->activeSelf());
    EXPECT_FALSE(header.exit->activeSelf());
    header.manager->ShowShopPanel();
    MyShopManager::Instance->HandleShopCanvas(false);
    EXPECT_TRUE(header.back->activeSelf()) << "in the map selection the back button returns";
    EXPECT_FALSE(header.exit->activeSelf());
}

TEST_F(HeaderTest, WithoutAShopOrSettingsTheirButtonsDoNothing) {
    OpenMenu();
    header.manager->ShowShopPanel();
    // With no shop to close, nothing would bring the exit button back or unlock the shop button,
    // so neither may change here.
    EXPECT_TRUE(header.exit->activeSelf());
    EXPECT_TRUE(header.shop->interactable);
    header.manager->ShowSettingsPanel();  // nothing to open, nothing breaks
}

TEST_F(HeaderTest, TheSettingsButtonOpensTheSettingsScreen) {
    withSettings = true;
    OpenMenu();
    header.manager->ShowSettingsPanel();
    EXPECT_TRUE(settingsCanvas->enabled());
}

TEST_F(HeaderTest, BackGoesToTheVehicleSelectionAndExitQuits) {
    OpenMenu();
    header.manager->MoveToLastScene();
    // Two frames are enough, as the header changes scene directly and no loading panel adds its
    // half second.
    Frames(2);
    EXPECT_TRUE(IsOpen("VehicleSelection"));
    EXPECT_FALSE(Application::quitRequested());
    header.manager->ExitGame();
    EXPECT_TRUE(Application::quitRequested());
    // The quit request is static state, so it is cleared before other code can read it.
    Application::ResetQuit();
}

TEST_F(HeaderTest, OneHeaderLivesForTheRun) {
    OpenMenu();
    MyHeaderManager* live = MyHeaderManager::Instance.get();
    // This scene builds a second header. The copy must give way to the first one, which is why the
    // search below finds a single manager and the same pointer.
    ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
    Frames(1);
    EXPECT_EQ(MyHeaderManager::Instance.get(), live);
    EXPECT_EQ(engine->FindComponents<MyHeaderManager>().size(), 1u);
    EXPECT_EQ(VelmorPkg::PkgManager::grantReward.ListenerCount(), 1u) << "the copy never listened";
    Video("dcoins");
    // With two listeners the one video would have paid 200.
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(header.coins->text, "100") << "the kept header still draws";
}

}  // namespace
}  // namespace frontendtest
