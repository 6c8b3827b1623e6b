// Rate prompts, the privacy panel and the scene advert link.
#include <string>
#include <vector>

#include "ads/AdsCall.h"
#include "ads/MyRateUs.h"
#include "ads/PrivacyPolicy.h"
#include "ads/RateUS.h"
#include "ads_fixture.h"
#include "platform/ui/keyframe_animation.h"

namespace adstest {
namespace {

// Drives the rate prompts, the star panel, the privacy panel and the scene's advert link through
// their button methods, then checks stored flags, opened links and visible panels. The fixture
// replaces the URL opener: a working one records each link in opened, a failing one records
// nothing and reports failure. The settings store carries answers from one step to the next, so a
// later request or a second start in the same test shows what was remembered.
class Prompts : public AdsTest {
protected:
    bool openerWorks = true;
    std::vector<std::string> opened;
    void SetUp() override {
        AdsTest::SetUp();
        Application::SetOpenUrlHandler([this](const std::string& url) {
            if (openerWorks) opened.push_back(url);
            return openerWorks;
        });
    }
};

// Each store button remembers its flag only once the store page really opened.
TEST_F(Prompts, StoreFlagsAreStoredOnlyWhenTheLinkOpened) {
    Node* node = engine->CreateNode("Prompts");
    node->AddComponent<Canvas>();
    auto* rate = node->AddComponent<RateusManager>();
    auto* stars = node->AddComponent<RateUS>();
    auto* yes = node->AddComponent<MyRateUs>();
    struct Case {
        const char* key;
        std::function<void()> press;
        std::string url;
    } cases[] = {
        {Keys::isRate, [&] { rate->Rate(); }, "market://details?id=com.velmor.offroad"},
        {Keys::RateUs, [&] { stars->RateUs(); },
         "https://play.google.com/store/apps/details?id=com.velmor.offroad"},
        {Keys::isRateDone, [&] { yes->Yes(); }, "market://details?id=com.velmor.offroad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The failing press comes first, while the key is still absent. The other way round, the
        // flag from the good press would hide a wrong store.
        openerWorks = false;
        c.press();
        EXPECT_FALSE(SettingsStore::Current().HasKey(c.key));
        openerWorks = true;
        // The list is shared by the three cases, so it is emptied to leave just this press's link
        // for the comparison.
        opened.clear();
        c.press();
        EXPECT_EQ(SettingsStore::Current().GetInt(c.key), 1);
        EXPECT_EQ(opened, std::vector<std::string>{c.url});
    }
}

// A canvas may be open while the game is paused. Rate must set the scale from 0 back to 1 itself,
// as no frame runs between the press and the check.
TEST_F(Prompts, RateRestoresTheTimeScaleFirst) {
    AddRateCanvas();
    engine->SetTimeScale(0);
    RateusManager::Instance->Rate();
    EXPECT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(Prompts, AfterRatingTheCanvasNeverShowsAgain) {
    AddServices();
    AddRateCanvas();
    Frames(1);
    // The cadence is two interstitials, a rewarded video, then the canvas, so the fourth request
    // brings the canvas up and leaves adCounter at 3.
    for (int i = 0; i < 4; ++i) ads->ShowIntrstitial();
    EXPECT_TRUE(rateCanvas->enabled());
    RateusManager::Instance->Rate();
    // Once rated the canvas no longer changes through the manager; its buttons hide it.
    RateusManager::Instance->ShowRateusCanvas(false);
    EXPECT_TRUE(rateCanvas->enabled());
    rateCanvas->SetEnabled(false);
    for (int i = 0; i < 12; ++i) ads->ShowIntrstitial();
    EXPECT_FALSE(rateCanvas->enabled());
    // rateUsCounter counts each request while a canvas exists, rated or not: 4 + 12 = 16.
    // adCounter skips the one request that went to the canvas, so it gets 3 before the rating and
    // 12 after it.
    EXPECT_EQ(ads->rateUsCounter, 16);
    EXPECT_EQ(ads->adCounter, 12 + 3);
}

// A link that fails to open stores no isRate flag, so the canvas keeps its place as each fourth
// request.
TEST_F(Prompts, AFailedRateKeepsTheCanvasInTheCadence) {
    openerWorks = false;
    AddServices();
    AddRateCanvas();
    Frames(1);
    for (int i = 0; i < 4; ++i) ads->ShowIntrstitial();
    RateusManager::Instance->Rate();
    // Hidden by hand, so that finding it enabled after request eight proves the cadence showed it
    // again.
    rateCanvas->SetEnabled(false);
    for (int i = 0; i < 4; ++i) ads->ShowIntrstitial();
    EXPECT_TRUE(rateCanvas->enabled());
}

// The first canvas moves to the persistent scene and stays the instance; a later one destroys its
// own node instead of replacing it.
TEST_F(Prompts, OneRateCanvasPerRun) {
    Node* first = AddRateCanvas();
    Node* second = AddRateCanvas();
    EXPECT_EQ(RateusManager::Instance->node(), first);
    EXPECT_TRUE(second->destroyed());
    EXPECT_EQ(first->scene(), engine->persistentScene());
}

// Wires a RateUS component to a small node tree in place of the scene's references. LevelComplete
// is a root of its own, so hiding the rating panels leaves it visible. Star_Glow must hold the
// five glows in star order, because a choice of n lights n of them.
class StarPanel : public Prompts {
protected:
    RateUS* panel = nullptr;
    Node* thanks = nullptr;
    Node* button = nullptr;
    std::vector<Node*> glow;
    KeyframeAnimation* opening = nullptr;
    void SetUp() override {
        Prompts::SetUp();
        Node* root = engine->CreateNode("RateUsPannels");
        Node* anim = root->CreateChild("Anim");
        opening = anim->AddComponent<KeyframeAnimation>();
        thanks = root->CreateChild("Thanks");
        button = root->CreateChild("RateUsButton");
        panel = root->AddComponent<RateUS>();
        panel->PannelAnimClose = anim;
        panel->Thanks = thanks;
        panel->RateUsButton = button;
        panel->RateUsPannels = root;
        panel->LevelCompletePannel = engine->CreateNode("LevelComplete");
        for (int i = 0; i < 5; ++i) {
            glow.push_back(root->CreateChild("Glow" + std::to_string(i)));
            panel->Star_Glow.push_back(glow.back());
        }
    }
    // Counts the lit stars without checking which ones they are.
    int Lit() const {
        int n = 0;
        for (Node* g : glow) n += g->activeSelf() ? 1 : 0;
        return n;
    }
};

// One to three stars show the thanks, four or five show the store button, and the two exclude each
// other. Going from 5 down to 2 checks that a lower choice also turns stars off and swaps the
// button back for the thanks.
TEST_F(StarPanel, StarsLightUpToTheChoiceAndTheLastChoiceDecides) {
    struct Case {
        int star;
        bool thanksShown;
    } cases[] = {{1, true}, {3, true}, {4, false}, {5, false}, {2, true}};
    for (const Case& c : cases) {
        panel->Star(c.star);
        EXPECT_EQ(Lit(), c.star);
        EXPECT_EQ(thanks->activeSelf(), c.thanksShown) << c.star;
        EXPECT_EQ(button->activeSelf(), !c.thanksShown) << c.star;
    }
    // A choice also stops the opening animation on the Anim node.
    EXPECT_FALSE(opening->enabled());
    panel->Star3();
    panel->Star4();
    EXPECT_EQ(Lit(), 4);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_FALSE(thanks->activeSelf());
}

TEST_F(StarPanel, ClosingShowsTheLevelCompletePanel) {
    // Hidden beforehand, so that finding it active shows Thanks_Close turned it on.
    panel->LevelCompletePannel->SetActive(false);
    panel->Thanks_Close();
    EXPECT_TRUE(panel->LevelCompletePannel->activeSelf());
    EXPECT_FALSE(panel->RateUsPannels->activeSelf());
    EXPECT_FALSE(thanks->activeSelf());
}

TEST_F(StarPanel, TooFewStarsWarnInsteadOfCrashing) {
    // With two glows left, a choice of five has to stop at the end of the list, log the shortage
    // and still show the store button.
    panel->Star_Glow.resize(2);
    LogCapture log;
    panel->Star5();
    EXPECT_TRUE(log.Contains("Star_Glow holds 2 of 5"));
    EXPECT_TRUE(button->activeSelf());
}

class Privacy : public Prompts {
protected:
    // One start of the game: a fresh panel reading the stored consent.
    Canvas* Start() {
        Node* node = engine->CreateNode("PrivacyPolicy");
        auto* canvas = node->AddComponent<Canvas>();
        // Starts hidden, so an enabled canvas means the component found no stored consent and
        // opened it.
        canvas->SetEnabled(false);
        node->AddComponent<VelmorPkg::PrivacyPolicy>()->panelCanvas = canvas;
        Frames(1);
        return canvas;
    }
};

TEST_F(Privacy, AcceptHidesThePanelForGood) {
    Canvas* canvas = Start();
    EXPECT_TRUE(canvas->enabled());
    canvas->node()->GetComponent<VelmorPkg::PrivacyPolicy>()->Accept();
    EXPECT_FALSE(canvas->enabled());
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::PPAccept), 1);
    // The second Start builds a new panel on the same settings store, which stands for the next
    // launch of the game.
    EXPECT_FALSE(Start()->enabled());
}

// Opening the policy link is not consent: PPAccept stays unset, and the next start asks again.
TEST_F(Privacy, ReadingThePolicyHidesItForThisRunOnly) {
    Canvas* canvas = Start();
    canvas->node()->GetComponent<VelmorPkg::PrivacyPolicy>()->PP();
    EXPECT_FALSE(canvas->enabled());
    EXPECT_EQ(opened, std::vector<std::string>{MyGlobalValues::ppLink});
    EXPECT_FALSE(SettingsStore::Current().HasKey(Keys::PPAccept));
    EXPECT_TRUE(Start()->enabled());
}

TEST_F(Prompts, SceneLinkAsksOnEntryAndOpensTheLinks) {
    AddServices();
    Frames(1);
    auto node = Node::Create("AdsCall");
    auto* call = node->AddComponent<VelmorPkg::AdsCall>();
    // Set before AddRoot, since the request goes out as the node enters the scene; adCounter is 1
    // without a frame having run.
    call->isShowIntr = true;
    engine->activeScene()->AddRoot(std::move(node));
    EXPECT_EQ(VelmorPkg::AdsCall::Instance.get(), call);
    EXPECT_EQ(ads->adCounter, 1);
    call->ShowInterstitial();
    EXPECT_EQ(ads->adCounter, 2);

    call->MoreGames();
    call->RateUs();
    call->PrivacyPolicy();
    EXPECT_EQ(opened,
              (std::vector<std::string>{MyGlobalValues::moregamesLink,
                                        "market://details?id=com.velmor.offroad", MyGlobalValues::ppLink}));
    call->RemoveAds();
    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::RemoveAds), 1);
    // Once RemoveAds is stored, a request leaves adCounter at 2.
    call->ShowInterstitial();
    EXPECT_EQ(ads->adCounter, 2);
}

}  // namespace
}  // namespace adstest
