#pragma once
// Small builders for interface tests: a canvas on a phone-sized screen and elements inside it.
#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "support/runtime_fixture.h"

namespace ui_test {

class UiTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        engine::Screen::Set(540, 960, 160);
    }

    /// A root canvas scaled from 1080×1920 (factor 0.5 on the 540×960 screen).
    engine::GameObject* MakeCanvas(const char* name, int sortingOrder = 0) {
        auto* o = engine::GameObject::Create(name);
        auto* c = o->AddComponent<engine::Canvas>();
        c->SetSortingOrder(sortingOrder);
        o->AddComponent<engine::CanvasScaler>();
        return o;
    }
    /// An image of `size` canvas units at `pos` from the centre of its parent.
    engine::Image* MakeImage(const char* name, engine::GameObject* parent, engine::Vector2 pos,
                             engine::Vector2 size) {
        auto* o = engine::GameObject::Create(name, &parent->transform());
        auto* img = o->AddComponent<engine::Image>();
        img->rectTransform().SetSizeDelta(size);
        img->rectTransform().SetAnchoredPosition(pos);
        return img;
    }
    engine::EventSystem* MakeEventSystem() {
        return engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    /// Centre of the screen in pixels.
    static constexpr engine::Vector2 kCenter{270, 480};
};

}  // namespace ui_test
