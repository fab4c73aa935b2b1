/*
 * Plays short world effects on pooled copies of templates that sit under the holder. Pop and Ring
 * fetch their template, building it at the first call or when its object is gone, and ask the pool
 * for a copy that lives slightly longer than its tweens. A copy may come back in the state its
 * last use left it in, so the setup callback resets scale and colour, and for a pop the rotation,
 * before it starts new tweens. Colour goes last, through FadeOut, which both resets the alpha and
 * animates it.
 */
#include "game/hud/pooled_looks.h"

#include <vector>

#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/visuals/mesh_renderer.h"
#include "game/level_objects/base_collectable_behaviour.h"
#include "plugins/pool/object_pool_extensions.h"

namespace Game::Scripts::UI {

namespace {

using Plugins::OrvObjectPool::ObjectPoolExtensions;

// A copy from the pool carries its renderers' configured fields only: a mesh built at run time is given to
// it here, once.
void TakeMeshes(const engine::GameObject& original, engine::GameObject& copy) {
    // A quick test on the first renderer alone. If that part is a plain primitive, the loop below
    // still runs, and its own check skips parts that already have a mesh.
    if (auto* first = copy.GetComponentInChildren<engine::MeshRenderer>(true);
        first && first->HasCustomMesh())
        return;  // given already: the copy came back from the pool
    // Parts are matched by their place in the two lists, so a copy must keep its template's
    // hierarchy. The shorter list bounds the loop.
    auto from = original.GetComponentsInChildren<engine::MeshRenderer>(true);
    auto to = copy.GetComponentsInChildren<engine::MeshRenderer>(true);
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        if (from[i]->HasCustomMesh() && !to[i]->HasCustomMesh()) to[i]->EditableMesh() = from[i]->GetMesh();
}

// Fades every renderer of `o` from `from` to nothing over `duration`, their colours kept.
void FadeOut(engine::GameObject& o, float from, float duration) {
    // Held as Refs because the tween outlives this call: a renderer destroyed meanwhile yields
    // null and is skipped.
    std::vector<engine::Ref<engine::MeshRenderer>> parts;
    for (engine::MeshRenderer* r : o.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        engine::Color c = r->GetColor();
        // The alpha is set at once, not at the first tween step: a reused copy ended its last fade
        // at 0 and would start invisible.
        c.a = from;
        r->SetColor(c);
        parts.emplace_back(r);
    }
    engine::Ref<engine::GameObject> self(&o);
    engine::TweenManager::Current()
        .Value(from, 0.0f, duration,
               [parts](float a) {
                   for (const engine::Ref<engine::MeshRenderer>& ref : parts)
                       if (engine::MeshRenderer* r = ref.Get()) {
                           // The colour is read again at each step and only its alpha is replaced,
                           // so a tint changed during the fade survives.
                           engine::Color c = r->GetColor();
                           c.a = a;
                           r->SetColor(c);
                       }
               })
        .SetEase(engine::Ease::InQuad)
        .SetTarget(&o)
        .SetLink([self] { return self.IsAlive(); });
}

}  // namespace

// Gives access to the template without playing anything; it is null when the holder is gone.
engine::GameObject* PooledLooks::TemplateFor(const LevelObjects::BaseCollectableBehaviour& item) {
    const Template* t = Find(item);
    return t ? t->object.Get() : nullptr;
}

// Templates are keyed by type name, so items of one type share the look of the first one asked
// for. The returned pointer stays valid while other types are added, since std::map does not move
// its nodes.
const PooledLooks::Template* PooledLooks::Find(const LevelObjects::BaseCollectableBehaviour& item) {
    engine::GameObject* holder = _holder.Get();
    if (!holder) return nullptr;
    auto found = _templates.find(std::string_view(item.TypeName()));
    // An entry whose object has been destroyed counts as missing and is overwritten at the end.
    if (found != _templates.end() && found->second.object.Get()) return &found->second;
    bool builtMeshes = false;
    const engine::Transform& from = item.transform();
    engine::GameObject* root = engine::GameObject::Create(std::string(item.TypeName()) + " (pop)");
    // The root takes the item's world pose before the parts are attached, so that their offsets
    // come out relative to the item.
    root->transform().SetPosition(from.Position());
    root->transform().SetRotation(from.Rotation());
    root->transform().SetLocalScale(from.LossyScale());
    for (const engine::MeshRenderer* r :
         item.gameObject().GetComponentsInChildren<engine::MeshRenderer>(false)) {
        // Nested renderers are flattened: each becomes a direct child of the root and carries its
        // own world pose, so the item's inner hierarchy is not needed.
        engine::GameObject* part = engine::GameObject::Create(r->Name());
        const engine::Transform& t = r->transform();
        part->transform().SetPosition(t.Position());
        part->transform().SetRotation(t.Rotation());
        part->transform().SetLocalScale(t.LossyScale());
        part->transform().SetParent(&root->transform(), true);
        auto* copy = part->AddComponent<engine::MeshRenderer>();
        builtMeshes = builtMeshes || r->HasCustomMesh();
        if (r->HasCustomMesh())
            copy->EditableMesh() = r->GetMesh();
        else
            copy->SetPrimitive(r->Primitive());
        engine::Color c = r->GetColor();
        c.a = 1;  // the item may be faded for a shot just now; its pop is not
        copy->SetColor(c);
    }
    root->transform().SetParent(&holder->transform(), true);
    // Adds the entry, or replaces the one whose object is gone.
    Template& made = _templates[std::string(item.TypeName())];
    made = {engine::Ref<engine::GameObject>(root), builtMeshes};
    return &made;
}

engine::GameObject* PooledLooks::Pop(const LevelObjects::BaseCollectableBehaviour& item) {
    const Template* made = Find(item);
    engine::GameObject* original = made ? made->object.Get() : nullptr;
    if (!original) return nullptr;
    bool builtMeshes = made->builtMeshes;
    const engine::Transform& from = item.transform();
    // Scale and rotation are copied out here, so the setup callback needs nothing from the item
    // itself.
    engine::Vector3 scale = from.LossyScale();
    engine::Quaternion rotation = from.Rotation();
    // The copy is kept for 0.3 + 0.05 = 0.35 seconds; the margin lets the tweens reach their end
    // before it goes back.
    return ObjectPoolExtensions::SpawnFor<engine::GameObject>(
        original, from.Position(), kPopDuration + 0.05f,
        [original, builtMeshes, scale, rotation](engine::GameObject& o) {
            if (builtMeshes) TakeMeshes(*original, o);
            engine::Transform& t = o.transform();
            // Tweens left from an earlier use have to go first, or they would keep writing over
            // the scale set below.
            engine::DoKill(t);
            t.SetRotation(rotation);
            t.SetLocalScale(scale);
            // An item of scale 2 heads for 2 * 1.7 = 3.4; OutBack overshoots that a little and
            // settles.
            engine::DoScale(t, scale * kPopSwell, kPopDuration).SetEase(engine::Ease::OutBack);
            // The rise is measured from where the copy stands now, so it relies on the pool having
            // placed it already.
            engine::DoMove(t, t.Position() + engine::Vector3{0, 0.6f, 0}, kPopDuration);
            FadeOut(o, 1, kPopDuration);
        });
}

engine::GameObject* PooledLooks::Ring(engine::Vector3 at, float diameter, engine::Color color) {
    engine::GameObject* holder = _holder.Get();
    if (!holder) return nullptr;
    // One template serves rings of all sizes and colours; both are applied to the copy.
    if (!_ring.Get()) {
        engine::GameObject* ring = engine::GameObject::Create("Ground ring", &holder->transform());
        auto* r = ring->AddComponent<engine::MeshRenderer>();
        r->EditableMesh() = engine::Mesh::FlatRing(0.72f);
        _ring = engine::Ref<engine::GameObject>(ring);
    }
    // Just above the ground, so that the platform does not cover it.
    return ObjectPoolExtensions::SpawnFor<engine::GameObject>(
        _ring.Get(), at + engine::Vector3{0, 0.04f, 0}, kRingDuration + 0.05f,
        [original = _ring.Get(), diameter, color](engine::GameObject& o) {
            TakeMeshes(*original, o);
            engine::Transform& t = o.transform();
            engine::DoKill(t);
            // The ring starts at 0.3 of its final scale: for a diameter of 5 it grows from 1.5 to
            // 5.
            t.SetLocalScale(engine::Vector3::One() * (0.3f * diameter));
            engine::DoScale(t, diameter, kRingDuration).SetEase(engine::Ease::OutQuad);
            // The tint has to be set before FadeOut, which keeps the colour it finds and changes
            // the alpha alone. The fade then starts from the alpha of `color`, so a ring asked for
            // at 0.5 never flashes opaque.
            if (auto* r = o.GetComponent<engine::MeshRenderer>()) r->SetColor(color);
            FadeOut(o, color.a, kRingDuration);
        });
}

}  // namespace Game::Scripts::UI
