#pragma once
// Alternative material sets for one renderer, switched in turn.
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/mesh_renderer.h"

namespace Game::Scripts::LevelObjects {

/// A complete material list for a renderer; a material of ours is its colour.
struct ColorSet {
    std::vector<engine::Color> Materials;

    void Configure(engine::Archive& a) { a.Field("Materials", Materials); }
};

class ColorSetChanger final : public engine::Component {
public:
    BUMPA_COMPONENT(ColorSetChanger)

    int Index() const { return _index; }
    engine::MeshRenderer* Renderer() const { return _renderer.Get(); }

    void OnEnable() override;
    void Configure(engine::Archive& a) override {
        a.Field("_colorSets", _colorSets).Field("_renderer", _renderer);
    }

private:
    /// Moves to the next set and gives it to the renderer.
    void ChangeColorSet();

    std::vector<ColorSet> _colorSets;
    engine::Ref<engine::MeshRenderer> _renderer;
    int _index = 0;
};

}  // namespace Game::Scripts::LevelObjects
