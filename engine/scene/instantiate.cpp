// Copying a hierarchy: objects first, then components, then every configured field through the same
// Configure lists the resources use, with references inside the copied hierarchy pointed at the copy.
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

// Writes a reference as the handle of its original and reads it back as the copy, if there is one.
// The map has to be complete before the first Resolve, or a reference to an object not yet copied
// would stay on the template.
class CloneReferences final : public ReferenceMap {
public:
    std::unordered_map<const Object*, Object*> copies;

    nlohmann::json Encode(const Object* target) override {
        return nlohmann::json{{"$handle", {target->Handle().index, target->Handle().generation}}};
    }
    Object* Resolve(const nlohmann::json& ref, std::string& error) override {
        auto it = ref.find("$handle");
        if (it == ref.end() || !it->is_array() || it->size() != 2) return error = "not an object reference", nullptr;
        Object* source = handles::Resolve(HandleId{(*it)[0].get<uint32_t>(), (*it)[1].get<uint32_t>()});
        if (!source) return error = "the referenced object no longer exists", nullptr;
        auto copy = copies.find(source);
        return copy != copies.end() ? copy->second : source;  // outside the copied hierarchy: shared
    }
};

struct ComponentPair {
    const Component* source;
    Component* copy;
};

// Copies depth first, parents before children, and notes each original with its copy. Fields are
// left for later, because a reference may lead to an object further on in the walk.
GameObject* CopyObjects(const GameObject& src, Transform* parent, CloneReferences& refs,
                        std::vector<ComponentPair>& pairs) {
    GameObject* dst = GameObject::Create(src.Name(), parent);
    dst->SetLayer(src.Layer());
    dst->SetTag(src.Tag());
    // Set before any component is added, so that Attach does not wake components of an inactive
    // copy; they wake when it is activated.
    dst->SetActive(src.ActiveSelf());
    Transform& st = src.transform();
    Transform& dt = dst->transform();
    dt.SetLocalPosition(st.LocalPosition());
    dt.SetLocalRotation(st.LocalRotation());
    dt.SetLocalScale(st.LocalScale());
    refs.copies[&src] = dst;
    refs.copies[&st] = &dt;
    for (auto& c : src.Components()) {
        // Create has already made the transform, and its local pose was copied above.
        if (c.get() == &st) continue;
        Component* copy = dst->AddComponent(c->NewInstance());
        copy->SetEnabled(c->Enabled());
        refs.copies[c.get()] = copy;
        pairs.push_back({c.get(), copy});
    }
    for (auto& child : src.Children()) CopyObjects(*child, &dt, refs, pairs);
    return dst;
}

struct Pose {
    Vector3 position;
    Quaternion rotation;
};

GameObject* InstantiateWith(const GameObject& original, Transform* parent, const Pose* pose) {
    Scene& scene = original.scene();
    GameObject* root;
    {
        // While the batch is open, Wake only queues handles. It closes at the end of this block,
        // so Awake sees the final pose and configured fields.
        Scene::AwakeBatch batch(scene);
        CloneReferences refs;
        std::vector<ComponentPair> pairs;
        root = CopyObjects(original, parent, refs, pairs);
        // A given pose replaces the root's copied position and rotation; its scale stays as
        // copied.
        if (pose) {
            root->transform().SetPosition(pose->position);
            root->transform().SetRotation(pose->rotation);
        }
        for (auto& [source, copy] : pairs) {
            nlohmann::json data = nlohmann::json::object();
            Archive writer(data, &refs);
            // Configure serves both directions and so is not const; with a writing archive it
            // fills the JSON from the source. Errors met by the reader are logged and do not stop
            // the remaining components.
            const_cast<Component*>(source)->Configure(writer);
            Archive reader(data, &refs, "copy of '" + original.Name() + "': " + source->TypeName());
            copy->Configure(reader);
            for (auto& e : reader.Errors()) Log::Error(e);
        }
    }
    return root;
}

}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    return InstantiateWith(original, parent, nullptr);
}

GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
    Pose pose{position, rotation};
    return InstantiateWith(original, parent, &pose);
}

}  // namespace engine
