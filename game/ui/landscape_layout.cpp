/*
 * Switches a canvas and its listed elements between portrait and landscape places. Awake records
 * the portrait reference and places before the first Apply, which would otherwise overwrite them.
 * Later Apply calls do nothing until the comparison of screen width and height gives a different
 * answer; a square screen counts as portrait.
 */
#include "game/ui/landscape_layout.h"

#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace Game::Scripts::UI {

LandscapeLayout::Place LandscapeLayout::Take(const engine::RectTransform& t) {
    Place p;
    p.AnchorMin = t.AnchorMin();
    p.AnchorMax = t.AnchorMax();
    p.Pivot = t.Pivot();
    p.Position = t.AnchoredPosition();
    p.Size = t.SizeDelta();
    return p;
}

void LandscapeLayout::Put(engine::RectTransform& t, const Place& from, const Place& to) {
    t.SetAnchors(to.AnchorMin, to.AnchorMax);
    t.SetPivot(to.Pivot);
    // Only the difference between the two places is added. With from (0, -100), to (300, 50) and
    // an element now at (0, 400), the offset of 500 survives and it lands at (300, 550).
    t.SetAnchoredPosition(t.AnchoredPosition() - from.Position + to.Position);
    t.SetSizeDelta(to.Size);
}

void LandscapeLayout::Awake() {
    if (auto* scaler = GetComponent<engine::CanvasScaler>())
        _portraitReference = scaler->ReferenceResolution();
    for (Element& e : _elements)
        if (engine::RectTransform* t = e.Target.Get()) e.Portrait = Take(*t);
    Apply();
}

void LandscapeLayout::Apply() {
    bool landscape = engine::Screen::Width() > engine::Screen::Height();
    if (_applied && landscape == _landscape) return;
    bool was = _landscape;
    _landscape = landscape;
    if (auto* scaler = GetComponent<engine::CanvasScaler>())
        scaler->SetReferenceResolution(landscape ? _landscapeReference : _portraitReference);
    for (Element& e : _elements) {
        engine::RectTransform* t = e.Target.Get();
        if (!t) continue;
        // The first time, the element stands in its portrait place whatever the screen.
        const Place& from = _applied && was ? e.Landscape : e.Portrait;
        Put(*t, from, landscape ? e.Landscape : e.Portrait);
    }
    _applied = true;
}

}  // namespace Game::Scripts::UI
