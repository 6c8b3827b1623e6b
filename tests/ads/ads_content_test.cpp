// The shipped advert templates: they build, their roots carry the names the start scenes look
// for, and their buttons reach the behaviours.
#include <functional>
#include <string>

#include "ads/AdsLoadCanvas.h"
#include "ads/BannerBase.h"
#include "ads/InHouseAds.h"
#include "ads/PrivacyPolicy.h"
#include "ads_fixture.h"
#include "app/runtime.h"
#include "frontend/MyLoading.h"
#include "platform/content/content.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"

namespace adstest {
namespace {

// Runs each test against the real content folder, with the app's types registered, on top of the
// simulated advert network of the base fixture.
class Templates : public AdsTest {
protected:
    // The base set-up goes first because it creates the engine that the content is installed into.
    // Types are registered before a test instantiates a template that names them.
    void SetUp() override {
        AdsTest::SetUp();
        velmor::RegisterAllTypes();
        InstallContent(*engine, VELMOR_CONTENT_DIR);
    }
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; on
    // failure the caller receives null.
    Node* Make(const std::string& name) {
        Node* n = Instantiate(name);
        EXPECT_NE(n, nullptr) << name;
        return n;
    }
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next line.
    void Tap(Node* root, const std::string& path) {
        Node* n = root->Find(path);
        ASSERT_NE(n, nullptr) << path;
        Button* b = n->GetComponent<Button>();
        ASSERT_NE(b, nullptr) << path;
        EventSystem::SetSelected(n);
        b->Click();
    }
};

TEST_F(Templates, RootsAreNamedAndKeptWhereTheyShouldBe) {
    struct Case {
        const char* file;
        const char* root;
        bool kept;
    } cases[] = {
        {"Kept/AdsManager", "PkgManager", true},       {"Kept/AdsLoadCanvas", "AdsLoadCanvas", true},
        {"Kept/BannerCanvas", "BannerCanvas", true},   {"Kept/RateCanvas", "RateCanvas", true},
        {"Kept/PrivacyPanel", "PrivacyPolicy", false}, {"Kept/InHouseAds", "InHouseAds", false},
    };
    for (const Case& c : cases) {
        Node* n = Make(c.file);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->name(), c.root);
        // Comparing two truth values checks both directions: kept roots must be in the persistent
        // scene and the others must not. No frame has run yet, so the move has to happen during
        // instantiation.
        EXPECT_EQ(n->scene() == engine->persistentScene(), c.kept) << c.file;
    }
    Frames(1);
    ASSERT_TRUE(VelmorPkg::PkgManager::Instance);
    EXPECT_EQ(VelmorPkg::PkgManager::Instance->adNetworkManager.get(),
              VelmorPkg::AdNetworkManager::Instance.get());
    // The adapter and the manager must share one node, so they are kept or dropped together.
    EXPECT_EQ(VelmorPkg::AdNetworkManager::Instance->node(), VelmorPkg::PkgManager::Instance->node());
    EXPECT_TRUE(VelmorPkg::AdsLoadCanvas::Instance);
    EXPECT_TRUE(VelmorPkg::BannerBase::Instance);
    EXPECT_TRUE(RateusManager::Instance);
}

TEST_F(Templates, RateCanvasButtonsRateOrAskForAnAdvertAndHideIt) {
    Make("Kept/AdsManager");
    Node* rate = Make("Kept/RateCanvas");
    Frames(1);
    auto* canvas = rate->GetComponent<Canvas>();
    EXPECT_FALSE(canvas->enabled());
    // The canvas starts hidden and must be showing once four adverts have been requested.
    for (int i = 0; i < 4; ++i) VelmorPkg::PkgManager::Instance->ShowIntrstitial();
    ASSERT_TRUE(canvas->enabled());
    Tap(rate, "Panel/Later");
    EXPECT_FALSE(canvas->enabled());
    // After four requests and a tap on Later the count reads 4, so the tap neither restarts it nor
    // leaves it at five.
    EXPECT_EQ(VelmorPkg::PkgManager::Instance->adCounter, 4);

    // This round starts from a count of 4, not 0, and must bring the canvas back for the other
    // button.
    for (int i = 0; i < 4; ++i) VelmorPkg::PkgManager::Instance->ShowIntrstitial();
    ASSERT_TRUE(canvas->enabled());
    Tap(rate, "Panel/Rate");
    EXPECT_FALSE(canvas->enabled());
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::isRate), 1);
}

TEST_F(Templates, PrivacyPanelButtons) {
    Node* panel = Make("Kept/PrivacyPanel");
    Frames(1);
    auto* canvas = panel->GetComponent<Canvas>();
    EXPECT_TRUE(canvas->enabled());
    Tap(panel, "Panel/Policy");
    EXPECT_EQ(Application::openedUrls().back(), MyGlobalValues::ppLink);
    EXPECT_FALSE(canvas->enabled());
    // Opening the policy has just hidden the panel, so it is shown again by hand to test Accept on
    // the same instance.
    canvas->SetEnabled(true);
    Tap(panel, "Panel/Accept");
    EXPECT_FALSE(canvas->enabled());
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::PPAccept), 1);
}

TEST_F(Templates, EveryPromotionPanelOpensItsGame) {
    Node* strip = Make("Kept/InHouseAds");
    auto* ads = strip->GetComponent<VelmorPkg::InHouseAds>();
    ASSERT_NE(ads, nullptr);
    // Panel i is paired with link i, so equal counts are needed before the loop indexes the links
    // by child number.
    ASSERT_EQ(strip->childCount(), static_cast<int>(ads->linkStr.size()));
    for (int i = 0; i < strip->childCount(); ++i) {
        // Each panel is switched on before its tap, so the check does not depend on which one the
        // strip is showing. The panels are named by their index: "0", "1" and so on.
        strip->GetChild(i)->SetActive(true);
        Tap(strip, std::to_string(i));
        EXPECT_EQ(Application::openedUrls().back(),
                  "market://details?id=" + ads->linkStr[static_cast<size_t>(i)]);
    }
}

// The live object is read through a function because the instance is set only after the table is
// built; an empty instance reads as null.
TEST_F(Templates, KeptObjectsStayOnePerRun) {
    struct Case {
        const char* file;
        std::function<Node*()> live;
    } cases[] = {
        {"Kept/AdsManager",
         [] { return VelmorPkg::PkgManager::Instance ? VelmorPkg::PkgManager::Instance->node() : nullptr; }},
        {"Kept/AdsLoadCanvas",
         [] {
             return VelmorPkg::AdsLoadCanvas::Instance ? VelmorPkg::AdsLoadCanvas::Instance->node() : nullptr;
         }},
        {"Kept/BannerCanvas",
         [] { return VelmorPkg::BannerBase::Instance ? VelmorPkg::BannerBase::Instance->node() : nullptr; }},
        {"Kept/RateCanvas",
         [] { return RateusManager::Instance ? RateusManager::Instance->node() : nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Node* first = Make(c.file);
        // The duplicate is held in a Ref, not a raw pointer, because it is expected to be gone
        // after the frame and the Ref then tests false. The first pointer is only compared, never
        // followed.
        Ref<Node> second = Make(c.file);  // the start scene entered again
        Frames(1);
        EXPECT_EQ(c.live(), first);
        EXPECT_FALSE(second);
    }
}

TEST_F(Templates, LowMemoryLeavesTheAdvertObjectsOut) {
    // The flag is set before the templates are made, since the objects react to it while being
    // created. The next test's set-up resets it.
    MyGlobalValues::isLowRam = true;
    Node* manager = Make("Kept/AdsManager");
    Node* loading = Make("Kept/AdsLoadCanvas");
    Frames(1);
    EXPECT_FALSE(VelmorPkg::PkgManager::Instance);
    EXPECT_FALSE(VelmorPkg::AdsLoadCanvas::Instance);
    // The nodes themselves still exist; they must simply stay out of the persistent scene.
    EXPECT_NE(manager->scene(), engine->persistentScene());
    EXPECT_NE(loading->scene(), engine->persistentScene());
}

TEST_F(Templates, LoggingFollowsTheContentSwitch) {
    struct Case {
        const char* type;
        const char* field;
        bool on;
    } cases[] = {{"VelmorPkg.LogsManager", "enableLogs", false},
                 {"VelmorPkg.LogsManager", "enableLogs", true},
                 {"VelmorPkg.PkgManager", "showLogs", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.on ? "on" : "off"));
        // Logging starts in the opposite state, so a case passes only if the component really
        // changes it.
        SetLoggingEnabled(!c.on);
        auto node = Node::Create("Logs");
        const TypeInfo* type = Registry::Global().Find(c.type);
        ASSERT_NE(type, nullptr);
        Component* comp = node->AttachComponent(type->create());
        // The field is set by its content name before the node joins the scene, so the value is in
        // place when the component is created there.
        type->FindField(c.field)->set(comp, FieldValue(c.on));
        engine->activeScene()->AddRoot(std::move(node));
        EXPECT_EQ(LoggingEnabled(), c.on);
        // The instance is static and would otherwise carry over from the PkgManager case.
        VelmorPkg::PkgManager::Instance.reset();
    }
    // The logging switch is global, so it is turned back on for the tests that follow.
    SetLoggingEnabled(true);
}

// The app connects the framed advert to the menus' loading overlay.
TEST_F(Templates, FramedAdvertUsesTheMenusLoadingOverlay) {
    // The fixture's set-up clears the overlay hook, so it is connected here; tear-down clears it
    // again.
    velmor::ConnectAdvertOverlay();
    Node* overlay = engine->CreateNode("Loading");
    auto* canvas = overlay->AddComponent<Canvas>();
    // Hidden at first, so that finding it enabled later can only follow from the advert request.
    canvas->SetEnabled(false);
    overlay->AddComponent<VelmorGameSet::MyLoading>();
    Make("Kept/AdsManager");
    Frames(1);
    VelmorPkg::PkgManager::Instance->ShowIntrstitialNow();
    EXPECT_TRUE(canvas->enabled());
    // At 64 frames a second this is about 102 frames, by which time the overlay must have closed
    // itself.
    Seconds(1.6);
    EXPECT_FALSE(canvas->enabled());
    EXPECT_EQ(VelmorPkg::PkgManager::Instance->adCounter, 1);
}

}  // namespace
}  // namespace adstest
