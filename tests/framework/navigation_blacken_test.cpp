/*
 * Moves one darkening image between a popup root and an overlay root as views open and close, and
 * checks that Coins is lifted onto it only for listed content types. The fixture builds the scene
 * by hand and wires a BlackenManager to it, then each test drives the popup and overlay managers.
 * The checks read the background's parent and active flag, the image's alpha and the parent of
 * Coins.
 */
#include <gtest/gtest.h>

#include "framework/navigation/blacken_manager.h"
#include "navigation_fixture.h"

namespace navigation_testing {
namespace {

// Popups and overlays under their own roots, one darkening background and one element that stays
// visible above it while the popup "Shop" is shown.
class BlackenTest : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        popupRoot = engine::GameObject::Create("Popups", &ui->transform());
        overlayRoot = engine::GameObject::Create("Overlays", &ui->transform());
        hud = engine::GameObject::Create("Hud", &ui->transform());
        // Label takes sibling index 0 under Hud, so Coins starts at index 1. The index 0 checked
        // after its return is therefore a real move and not its old place.
        engine::GameObject::Create("Label", &hud->transform());
        coins = engine::GameObject::Create("Coins", &hud->transform());
        background = engine::GameObject::Create("Background", &ui->transform());
        background->SetActive(false);
        image = background->AddComponent<engine::Image>();
        image->SetColor({0, 0, 0, 0.6f});

        popup = AddPopup<TestPopup>("Shop");
        AddPopup<TestPopup2>("Ads");
        overlay = AddView<OverlayView>(overlays, "NoInternetOverlay");
        overlay->transform().SetParent(&overlayRoot->transform());
        popups->TransparentBackgroundList() = {"Ads"};

        // Setup is called while the object is inactive and SetActive(true) comes last, so the
        // component first becomes active with its roots, image and lifted list in place.
        engine::GameObject* o = engine::GameObject::Create("Blacken");
        o->SetActive(false);
        blacken = o->AddComponent<BlackenManager>();
        BlackenManager::NonBlockedObjectInfo lifted;
        lifted.Object = &coins->transform();
        // Coins is listed for Shop alone, so showing Ads or NoInternetOverlay has to leave it
        // under Hud.
        lifted.ContentTypes = {"Shop"};
        blacken->Setup(&popupRoot->transform(), &overlayRoot->transform(), &background->transform(), image,
                       {lifted});
        o->SetActive(true);
    }
    class TestPopup2 : public PopupView {
    public:
        BUMPA_COMPONENT(TestPopup2)
    };
    template <class V>
    V* AddPopup(const std::string& type) {
        // AddView parents the view to the UI object, so it is moved under the popup root here,
        // where the background can be its sibling and be ordered behind it.
        V* v = AddView<V>(popups, type);
        v->transform().SetParent(&popupRoot->transform());
        return v;
    }
    engine::Transform* BackgroundParent() const { return background->transform().Parent(); }

    engine::GameObject *popupRoot = nullptr, *overlayRoot = nullptr, *hud = nullptr, *coins = nullptr,
                       *background = nullptr;
    engine::Image* image = nullptr;
    TestPopup* popup = nullptr;
    OverlayView* overlay = nullptr;
    BlackenManager* blacken = nullptr;
};

TEST_F(BlackenTest, TheBackgroundFollowsThePopupAndTheOverlayLayers) {
    EXPECT_FLOAT_EQ(blacken->InitialAlphaValue(), 0.6f);
    popups->Register("Shop");
    Step(2);
    ASSERT_TRUE(background->ActiveSelf());
    EXPECT_EQ(BackgroundParent(), &popupRoot->transform());
    EXPECT_EQ(background->transform().SiblingIndex(), 0) << "drawn behind the popups";
    EXPECT_EQ(coins->transform().Parent(), &background->transform()) << "lifted above the darkening";

    // Open acts within the call, so no step is needed before the background's parent is read,
    // unlike after Register above.
    overlays->Open("NoInternetOverlay");
    EXPECT_EQ(BackgroundParent(), &overlayRoot->transform()) << "moves above the popup";
    EXPECT_EQ(coins->transform().Parent(), &hud->transform()) << "the overlay does not list it";
    overlays->Close();
    StepSeconds(0.3);
    EXPECT_EQ(BackgroundParent(), &popupRoot->transform()) << "back under the popup";
    EXPECT_TRUE(background->ActiveSelf());
    EXPECT_EQ(coins->transform().Parent(), &background->transform()) << "lifted again for the popup";

    popups->Close();
    StepSeconds(0.3);
    EXPECT_EQ(coins->transform().Parent(), &hud->transform());
    EXPECT_EQ(coins->transform().SiblingIndex(), 0) << "returned as its parent's first child";
    EXPECT_FALSE(background->ActiveSelf()) << "nothing is shown any more";
}

TEST_F(BlackenTest, APopupOverAnOverlayLeavesTheBackgroundWithTheOverlay) {
    overlays->Open("NoInternetOverlay");
    popups->Open("Shop");
    EXPECT_EQ(BackgroundParent(), &overlayRoot->transform());
    // The popup goes first while the overlay still holds the background, so its close must not
    // hide the darkening.
    popups->CloseNow();
    StepSeconds(0.1);
    EXPECT_TRUE(background->ActiveSelf()) << "the overlay is still shown";
    overlays->Close();
    StepSeconds(0.3);
    EXPECT_FALSE(background->ActiveSelf());
}

TEST_F(BlackenTest, ATransparentPopupShowsNoDarkeningUntilItCloses) {
    popups->Register("Ads");
    Step(2);
    EXPECT_FLOAT_EQ(image->Alpha(), 0.0f);
    EXPECT_EQ(coins->transform().Parent(), &hud->transform()) << "not listed for this popup";
    popups->CloseNow();
    // No step lies between CloseNow and this check, so the alpha has to be restored within the
    // close itself.
    EXPECT_FLOAT_EQ(image->Alpha(), 0.6f);
}

}  // namespace
}  // namespace navigation_testing
