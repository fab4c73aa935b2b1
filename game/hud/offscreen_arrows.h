#pragma once
// Where the enemies the camera does not see are: for each of the nearest off-screen enemies still in the
// match, a marker at the screen's edge in that enemy's colour, its point turned toward it (a marker that
// would cover a nearer enemy's is left out). The markers keep inside a margin of the screen and below the
// HUD's pills, and are placed after the camera has moved for the frame; they hide when their enemy comes on
// screen or leaves play.
#include <vector>

#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace Game::Scripts::Characters {
class CharacterController;
}

namespace Game::Scripts::UI {

class OffscreenArrows : public engine::Component {
public:
    BUMPA_COMPONENT(OffscreenArrows)

    /// More markers than this would crowd the edge; the nearest enemies get them.
    static constexpr int kMost = 5;

    struct Shown {
        const Characters::CharacterController* enemy = nullptr;
        /// The marker's centre on the canvas, and the unit direction its point shows.
        engine::Vector2 at, direction;
        engine::Color color;
    };
    /// The markers shown after the last placement.
    const std::vector<Shown>& Markers() const { return _shown; }
    /// Where a marker for a point the camera sees at `screen` (pixels; z behind the camera when negative)
    /// stands inside `bounds` (pixels), and which way it points; false when the point is inside the screen.
    static bool EdgePoint(engine::Vector3 screen, engine::Vector2 screenSize, engine::Rect bounds,
                          engine::Vector2& at, engine::Vector2& direction);

    void OnEnable() override;
    void OnDisable() override;
    void Configure(engine::Archive& a) override { a.Field("_size", _size).Field("_margin", _margin); }

private:
    struct Marker {
        engine::Ref<engine::Image> tipRim, tip, rim, disc;
    };
    void Place();
    void Show(Marker& m, const Shown& s);
    void Hide(Marker& m);
    Marker& MarkerAt(size_t i);

    engine::EventToken _placed;
    std::vector<Marker> _markers;
    std::vector<Shown> _shown;
    /// Each marker that may show with its enemy's squared distance from the player, worked out once
    /// for the sort rather than at every comparison.
    std::vector<std::pair<Shown, float>> _nearest;
    /// The disc's diameter, canvas units.
    float _size = 84;
    /// Canvas units between a marker and the screen's edge (kept clear for rounded corners and notches).
    float _margin = 36;
};

}  // namespace Game::Scripts::UI
