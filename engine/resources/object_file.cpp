/*
 * Turns parsed JSON into game objects. BuildTemplate and BuildScene open an awake batch, then
 * MakeObject walks the JSON top down, entering objects in References and queueing components as
 * Pending; ConfigureAll then binds the queued fields, looking references up in that table.
 * Problems are gathered in errors_ rather than ending the walk, so one attempt can report several,
 * and a single one makes the builder destroy what it made. The queue points into the JSON, which
 * must stay alive and unchanged until the build returns.
 */
#include "engine/resources/object_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/physics/layer_mask.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/archive.h"
#include "engine/scene/scene.h"

namespace engine {

// One component waiting for its fields. Neither pointer owns anything: the component belongs to
// its object, the fields to the JSON document. Null fields make ConfigureAll use an empty object.
struct ObjectFile::Pending {
    Component* component;
    const nlohmann::json* fields;
    std::string context;
};

// Paths of the file's objects, for fields that reference them.
class ObjectFile::References final : public ReferenceMap {
public:
    // The first object keeps a path and a later one with the same path only marks it ambiguous.
    // Two children named "Spawn" are therefore accepted until a field refers to them, when Resolve
    // fails instead of picking one.
    void Add(const std::string& path, GameObject* o) {
        if (!objects_.emplace(path, o).second) ambiguous_.insert(path);
    }

    nlohmann::json Encode(const Object* target) override {
        const GameObject* owner = detail::OwnerObject(const_cast<Object*>(target));
        for (auto& [path, o] : objects_)
            if (o == owner) return path;
        return nullptr;
    }
    // The {"resource": path} form must have exactly that one key, or it falls through to the type
    // error. Loading it can build another file in the middle of this one, with an ObjectFile and
    // reference table of its own.
    Object* Resolve(const nlohmann::json& ref, std::string& error) override {
        if (ref.is_object() && ref.size() == 1 && ref.contains("resource") && ref["resource"].is_string()) {
            std::string path = ref["resource"].get<std::string>();
            GameObject* loaded = Resources::Load(path);
            if (!loaded) return error = "the resource '" + path + "' could not be loaded", nullptr;
            return loaded;
        }
        if (!ref.is_string())
            return error = "expected the path of an object of this file, {\"resource\": path} or null",
                   nullptr;
        std::string path = ref.get<std::string>();
        // Tested before the lookup, because objects_ still holds the first object under an
        // ambiguous path and would return it.
        if (ambiguous_.count(path))
            return error = "the path '" + path + "' names more than one object", nullptr;
        auto it = objects_.find(path);
        if (it == objects_.end()) return error = "no object at the path '" + path + "' in this file", nullptr;
        return it->second;
    }

private:
    std::map<std::string, GameObject*> objects_;
    std::set<std::string> ambiguous_;
};

namespace {
const char* const kObjectKeys[] = {"name", "active", "layer", "tag", "transform", "components", "children"};
const char* const kComponentKeys[] = {"type", "enabled", "fields"};

template <size_t N>
bool Known(const char* const (&keys)[N], const std::string& key) {
    return std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; }) !=
           std::end(keys);
}

// A base of "." adds no prefix, so a template's child is "Spawn" and its grandchild "Spawn/Left",
// without the root's name.
std::string Join(const std::string& base, const std::string& name) {
    return base.empty() || base == "." ? name : base + "/" + name;
}
}  // namespace

// Makes one object and, recursively, its children. path is for messages, refPath is the key for
// references. Null comes back only for excessive depth or a value that is no object; a lesser
// mistake is recorded and the object still returned, so callers must look at errors_ as well.
GameObject* ObjectFile::MakeObject(const nlohmann::json& j, Transform* parent, const std::string& path,
                                   const std::string& refPath, const std::string& defaultName,
                                   References& refs, std::vector<Pending>& pending, int depth) {
    if (depth > kMaxObjectDepth) {
        // Building, waking and destroying a hierarchy all recurse once per level.
        Error(fmt::format("{}: objects nested more than {} deep (under '{}')", label_, kMaxObjectDepth,
                          path.substr(0, path.find('/'))));
        return nullptr;
    }
    std::string context = label_ + ": object '" + path + "'";
    if (!j.is_object()) {
        Error(context + ": expected an object");
        return nullptr;
    }
    for (auto& [key, value] : j.items())
        if (!Known(kObjectKeys, key)) Error(context + ": unknown field '" + key + "'");

    std::string name = defaultName;
    if (auto it = j.find("name"); it != j.end()) {
        if (it->is_string())
            name = it->get<std::string>();
        else
            Error(context + " field 'name': expected a text");
    }
    GameObject* o = GameObject::Create(name, parent);
    refs.Add(refPath, o);

    if (auto it = j.find("active"); it != j.end()) {
        if (it->is_boolean())
            o->SetActive(it->get<bool>());
        else
            Error(context + " field 'active': expected true or false");
    }
    if (auto it = j.find("layer"); it != j.end()) {
        // The range is tested as a 64-bit value before narrowing to int, otherwise 4294967296
        // could turn into layer 0. 31 passes, 32 falls through to the error.
        if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < 32)
            o->SetLayer(it->get<int>());
        else if (it->is_string() && LayerMask::NameToLayer(it->get<std::string>()) >= 0)
            o->SetLayer(LayerMask::NameToLayer(it->get<std::string>()));
        else
            Error(context + " field 'layer': expected a layer name or a whole number from 0 to 31");
    }
    if (auto it = j.find("tag"); it != j.end()) {
        if (it->is_string())
            o->SetTag(it->get<std::string>());
        else
            Error(context + " field 'tag': expected a text");
    }
    if (auto it = j.find("transform"); it != j.end()) ReadTransform(*it, *o, context);

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) Error(context + " field 'components': expected a list");
        // The array test is repeated here because a JSON object has a size too, and indexing it by
        // number would throw.
        for (size_t i = 0; it->is_array() && i < it->size(); ++i) {
            const auto& c = (*it)[i];
            std::string where = context + " component " + std::to_string(i);
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Error(where + ": expected an object with a \"type\"");
                continue;
            }
            std::string type = c["type"].get<std::string>();
            where = context + " component " + type;
            for (auto& [key, value] : c.items())
                if (!Known(kComponentKeys, key)) Error(where + ": unknown field '" + key + "'");
            if (type == Transform::kTypeName) {
                Error(where + ": the transform is set by the object's \"transform\"");
                continue;
            }
            std::unique_ptr<Component> made = ComponentRegistry::Create(type);
            if (!made) {
                Error(where + ": unknown component type '" + type + "'");
                continue;
            }
            Component* added = o->AddComponent(std::move(made));
            if (auto e = c.find("enabled"); e != c.end()) {
                if (e->is_boolean())
                    added->SetEnabled(e->get<bool>());
                else
                    Error(where + " field 'enabled': expected true or false");
            }
            // Stays null when the fields are absent or malformed. The component is queued all the
            // same, so its Configure still runs.
            const nlohmann::json* fields = nullptr;
            if (auto f = c.find("fields"); f != c.end()) {
                if (f->is_object())
                    fields = &*f;
                else
                    Error(where + " field 'fields': expected an object");
            }
            pending.push_back({added, fields, where});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) Error(context + " field 'children': expected a list");
        for (size_t i = 0; it->is_array() && i < it->size(); ++i) {
            const auto& child = (*it)[i];
            // Must come to the same name that MakeObject will choose, or the reference path would
            // not match the object. Both fall back to "GameObject".
            std::string childName = child.is_object() && child.contains("name") && child["name"].is_string()
                                        ? child["name"].get<std::string>()
                                        : "GameObject";
            MakeObject(child, &o->transform(), path + "/" + childName, Join(refPath, childName), "GameObject",
                       refs, pending, depth + 1);
            // A parent at depth 64 tries just its first child, whose call reports the limit; going
            // on would repeat that error for each sibling.
            if (depth + 1 > kMaxObjectDepth) break;
        }
    }
    return o;
}

// Starts from the object's present local values, so writing all three back keeps whatever the JSON
// does not replace. Errors are recorded without stopping the writes.
void ObjectFile::ReadTransform(const nlohmann::json& j, GameObject& o, const std::string& context) {
    std::string where = context + " transform";
    if (!j.is_object()) return Error(where + ": expected an object");
    Vector3 position = o.transform().LocalPosition();
    Quaternion rotation = o.transform().LocalRotation();
    Vector3 scale = o.transform().LocalScale();
    Archive a(j, nullptr, where);
    a.Field("position", position).Field("rotation", rotation).Field("scale", scale);
    for (auto& e : a.Errors()) Error(e);
    for (auto& u : a.UnknownFields()) Error(where + ": unknown field '" + u + "'");
    o.transform().SetLocalPosition(position);
    o.transform().SetLocalRotation(rotation);
    o.transform().SetLocalScale(scale);
}

// Components are configured in the order they were queued, a parent's before its children's.
// Unknown fields are collected after Configure, since that call is what asks for the known ones.
void ObjectFile::ConfigureAll(std::vector<Pending>& pending, References& refs) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    for (auto& p : pending) {
        Archive a(p.fields ? *p.fields : kEmpty, &refs, p.context);
        p.component->Configure(a);
        for (auto& e : a.Errors()) Error(e);
        for (auto& u : a.UnknownFields()) Error(p.context + ": unknown field '" + u + "'");
    }
}

GameObject* ObjectFile::BuildTemplate(const nlohmann::json& root, Transform* parent,
                                      const std::string& defaultName) {
    errors_.clear();
    References refs;
    std::vector<Pending> pending;
    std::string name = root.is_object() && root.contains("name") && root["name"].is_string()
                           ? root["name"].get<std::string>()
                           : defaultName;
    GameObject* o;
    {
        Scene::AwakeBatch batch(Scene::Current());
        o = MakeObject(root, parent, name, ".", defaultName, refs, pending, 1);
        if (o) ConfigureAll(pending, refs);
        if (o && !errors_.empty()) {
            // Destroyed before the batch ends, so none of it wakes.
            o->SetActive(false);
            Destroy(o);
            o = nullptr;
        }
    }
    return o;
}

// The roots share one reference table, so a field in one may name an object under another. The
// list must arrive empty, because on build errors everything in it is destroyed and the list
// cleared; a file of the wrong shape returns before touching it.
bool ObjectFile::BuildScene(const nlohmann::json& file, std::vector<GameObject*>& roots) {
    errors_.clear();
    if (!file.is_object() || !file.contains("objects") || !file["objects"].is_array()) {
        Error(label_ + ": expected an object with a list \"objects\"");
        return false;
    }
    for (auto& [key, value] : file.items())
        if (key != "objects" && key != "name") Error(label_ + ": unknown field '" + key + "'");
    References refs;
    std::vector<Pending> pending;
    {
        Scene::AwakeBatch batch(Scene::Current());
        for (const auto& j : file["objects"]) {
            std::string name = j.is_object() && j.contains("name") && j["name"].is_string()
                                   ? j["name"].get<std::string>()
                                   : "GameObject";
            if (GameObject* o = MakeObject(j, nullptr, name, name, "GameObject", refs, pending, 1))
                roots.push_back(o);
        }
        // Waits until the last root is made, so the first may refer to it. Running even after
        // errors adds the field errors to the same report.
        ConfigureAll(pending, refs);
        if (!errors_.empty()) {
            // This must happen while the batch is still open, or the rejected objects could wake.
            for (GameObject* o : roots) {
                o->SetActive(false);
                Destroy(o);
            }
            roots.clear();
        }
    }
    return errors_.empty();
}

}  // namespace engine
