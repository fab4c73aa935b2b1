#pragma once
// The interface's layout for a screen wider than tall. The canvas is laid out for a portrait phone; on a
// landscape screen that layout only shrinks to fit the height. Here the canvas takes a landscape reference
// instead, and the listed elements take the places configured for landscape (the game-over card beside
// its reward, the HUD's pills side by side), their portrait places kept to go back to when the screen
// turns. A place's position is applied as a change, so an element that a tween has moved away from its
// place (a panel dropping in) keeps that offset across a turn.
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_transform.h"

namespace Game::Scripts::UI {

class LandscapeLayout : public engine::Component {
public:
    BUMPA_COMPONENT(LandscapeLayout)

    struct Place {
        engine::Vector2 AnchorMin{0.5f, 0.5f}, AnchorMax{0.5f, 0.5f}, Pivot{0.5f, 0.5f};
        engine::Vector2 Position, Size;

        void Configure(engine::Archive& a) {
            a.Field("AnchorMin", AnchorMin)
                .Field("AnchorMax", AnchorMax)
                .Field("Pivot", Pivot)
                .Field("Position", Position)
                .Field("Size", Size);
        }
    };
    struct Element {
        engine::Ref<engine::RectTransform> Target;
        Place Landscape;
        /// Taken from the element when the layout wakes.
        Place Portrait;

        void Configure(engine::Archive& a) { a.Field("Target", Target).Field("Landscape", Landscape); }
    };

    bool IsLandscape() const { return _landscape; }
    /// Lays the elements out for the screen's shape now, if that changed since the last time.
    void Apply();

    void Awake() override;
    void Update() override { Apply(); }
    void Configure(engine::Archive& a) override {
        a.Field("_landscapeReference", _landscapeReference).Field("_elements", _elements);
    }

private:
    static Place Take(const engine::RectTransform& t);
    static void Put(engine::RectTransform& t, const Place& from, const Place& to);

    /// Tall enough for the tallest popup card, as the portrait reference is wide enough for the widest.
    engine::Vector2 _landscapeReference{2310, 1300};
    engine::Vector2 _portraitReference;
    std::vector<Element> _elements;
    bool _landscape = false;
    bool _applied = false;
};

}  // namespace Game::Scripts::UI
