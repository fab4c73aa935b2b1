/*
 * Plays a short swell, rise and fade at the place of an item, using a pooled copy instead of the
 * item itself. TemplateFor builds one renderer-only template per type name and keeps it under the
 * holder. Pop spawns a copy of that template and resets it before starting its tweens, since a
 * pooled copy may come back as its last pop left it.
 */
#include "game/hud/item_pops.h"

#include <vector>

#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/visuals/mesh_renderer.h"
#include "game/level_objects/base_collectable_behaviour.h"
#include "plugins/pool/object_pool_extensions.h"

namespace Game::Scripts::UI {

engine::GameObject* ItemPops::TemplateFor(const LevelObjects::BaseCollectableBehaviour& item) {
    engine::GameObject* holder = _holder.Get();
    if (!holder) return nullptr;
    auto found = _templates.find(std::string_view(item.TypeName()));
    // An entry whose template has been destroyed counts as missing: the code below builds a new
    // one and overwrites the dead reference.
    if (found != _templates.end())
        if (engine::GameObject* t = found->second.Get()) return t;
    const engine::Transform& from = item.transform();
    engine::GameObject* root = engine::GameObject::Create(std::string(item.TypeName()) + " (pop)");
    // The root takes the item's world pose before any part is attached. Parts are placed in world
    // space and keep that pose when parented, so their offsets from the root come out the same as
    // in the item.
    root->transform().SetPosition(from.Position());
    root->transform().SetRotation(from.Rotation());
    root->transform().SetLocalScale(from.LossyScale());
    for (const engine::MeshRenderer* r :
         item.gameObject().GetComponentsInChildren<engine::MeshRenderer>(false)) {
        engine::GameObject* part = engine::GameObject::Create(r->Name());
        const engine::Transform& t = r->transform();
        part->transform().SetPosition(t.Position());
        part->transform().SetRotation(t.Rotation());
        part->transform().SetLocalScale(t.LossyScale());
        part->transform().SetParent(&root->transform(), true);
        auto* copy = part->AddComponent<engine::MeshRenderer>();
        // A custom mesh is copied into the part's own editable mesh; otherwise naming the
        // primitive is enough.
        if (r->HasCustomMesh())
            copy->EditableMesh() = r->GetMesh();
        else
            copy->SetPrimitive(r->Primitive());
        engine::Color c = r->GetColor();
        c.a = 1;  // the item may be faded for a shot just now; its pop is not
        copy->SetColor(c);
    }
    root->transform().SetParent(&holder->transform(), true);
    _templates[std::string(item.TypeName())] = engine::Ref<engine::GameObject>(root);
    return root;
}

engine::GameObject* ItemPops::Pop(const LevelObjects::BaseCollectableBehaviour& item) {
    engine::GameObject* original = TemplateFor(item);
    if (!original) return nullptr;
    const engine::Transform& from = item.transform();
    engine::Vector3 scale = from.LossyScale();
    engine::Quaternion rotation = from.Rotation();
    // The copy lives 0.35 s, slightly longer than its 0.3 s tweens, so they can finish before it
    // is taken back. Scale and rotation are captured by value, so the setup does not need the
    // item.
    return Plugins::OrvObjectPool::ObjectPoolExtensions::SpawnFor<engine::GameObject>(
        original, from.Position(), kDuration + 0.05f, [scale, rotation](engine::GameObject& o) {
            engine::Transform& t = o.transform();
            engine::DoKill(t);
            t.SetRotation(rotation);
            // The template has the size of the first item of its type, so each pop sets its own:
            // an item of scale 2 swells to 3.4.
            t.SetLocalScale(scale);
            engine::DoScale(t, scale * kSwell, kDuration).SetEase(engine::Ease::OutBack);
            engine::DoMove(t, t.Position() + engine::Vector3{0, 0.6f, 0}, kDuration);
            std::vector<engine::Ref<engine::MeshRenderer>> parts;
            for (engine::MeshRenderer* r : o.GetComponentsInChildren<engine::MeshRenderer>(true)) {
                engine::Color c = r->GetColor();
                // An earlier pop of this copy ended at alpha 0, which would otherwise still be on
                // its renderers.
                c.a = 1;
                r->SetColor(c);
                parts.emplace_back(r);
            }
            engine::Ref<engine::GameObject> self(&o);
            // With InQuad the fade starts slowly: halfway through, at 0.15 s, alpha is still 0.75,
            // so the swell is well visible before the copy disappears.
            engine::TweenManager::Current()
                .Value(1.0f, 0.0f, kDuration,
                       [parts](float a) {
                           for (const engine::Ref<engine::MeshRenderer>& ref : parts)
                               if (engine::MeshRenderer* r = ref.Get()) {
                                   engine::Color c = r->GetColor();
                                   c.a = a;
                                   r->SetColor(c);
                               }
                       })
                .SetEase(engine::Ease::InQuad)
                .SetTarget(&o)
                .SetLink([self] { return self.IsAlive(); });
        });
}

}  // namespace Game::Scripts::UI
