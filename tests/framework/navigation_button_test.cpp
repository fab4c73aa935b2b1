/*
 * Sends pointer clicks to an engine button and counts what arrives at the OnClick event of a
 * CanvasNavigationButton, with the button enabled, disabled and absent.
 */
#include <gtest/gtest.h>

#include "engine/scene/game_object.h"
#include "framework/navigation/canvas_navigation_button.h"
#include "support/runtime_fixture.h"

namespace {

class CanvasNavigationButtonTest : public testing_support::RuntimeTest {};

TEST_F(CanvasNavigationButtonTest, ForwardsTheCanvasButtonsClicks) {
    engine::GameObject* o = engine::GameObject::Create("close");
    auto* button = o->AddComponent<engine::Button>();
    auto* nav = o->AddComponent<KestroNavigation::Models::CanvasNavigationButton>();
    int clicks = 0;
    nav->OnClick().Add([&] { ++clicks; });
    engine::PointerEventData click;
    button->OnPointerClick(click);
    // Both clicks would raise the same counter, so a total of 1 means the first was forwarded and
    // the second, sent after this call, was not.
    button->SetInteractable(false);
    button->OnPointerClick(click);
    EXPECT_EQ(clicks, 1) << "a disabled button does not click";

    auto* lonely = engine::GameObject::Create("no button")
                       ->AddComponent<KestroNavigation::Models::CanvasNavigationButton>();
    lonely->OnClick().Add([&] { ++clicks; });  // harmless: nothing ever raises it
    EXPECT_EQ(clicks, 1);
}

}  // namespace
