#pragma once
// A cursor drawn by the game at the mouse position, for recording videos on a desktop: K and L step
// through the cursor pictures (wrapping both ways), Space swaps between the drawn cursor and the system
// one. While the component is enabled the system cursor is hidden.
#include <string>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::Utilities {

class FakeCursor : public engine::Component {
public:
    BUMPA_COMPONENT(FakeCursor)

    /// Pictures drawn by code that cursor images can name: an arrow and a touch ring.
    static constexpr const char* ArrowSprite = "cursors/arrow";
    static constexpr const char* TouchSprite = "cursors/touch";
    static void RegisterSprites();

    /// Index of the shown image.
    int currentCursor = 0;

    bool IsFakeCursorShown() const { return _enabled; }
    const std::vector<engine::Ref<engine::GameObject>>& Cursors() const { return _cursors; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Configure(engine::Archive& a) override {
        a.Field("_cursors", _cursors).Field("currentCursor", currentCursor);
    }

private:
    void ShowCurrentOnly();
    void SetCurrentActive(bool active);
    void FollowMouse();

    std::vector<engine::Ref<engine::GameObject>> _cursors;
    bool _enabled = false;
};

}  // namespace Game::Scripts::Utilities
