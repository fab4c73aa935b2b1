/*
 * Steps a renderer through its colour sets and paints it with the first colour of the chosen one.
 */
#include "game/level_objects/color_set_changer.h"

namespace Game::Scripts::LevelObjects {

void ColorSetChanger::OnEnable() {
    if (!_renderer) _renderer = GetComponent<engine::MeshRenderer>();
}

void ColorSetChanger::ChangeColorSet() {
    if (_colorSets.empty()) return;
    // With three sets the index runs 1, 2, 0, so the first call shows the second set.
    _index = (_index + 1) % static_cast<int>(_colorSets.size());
    engine::MeshRenderer* renderer = _renderer.Get();
    const ColorSet& set = _colorSets[static_cast<size_t>(_index)];
    if (renderer && !set.Materials.empty()) renderer->SetColor(set.Materials.front());
}

}  // namespace Game::Scripts::LevelObjects
