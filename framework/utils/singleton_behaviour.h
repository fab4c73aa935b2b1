#pragma once
// The scene-singleton base. The instance is found in the scene on first use, which may come before the
// instance's own creation step; OnAwake runs once for the instance that becomes the singleton, and a
// second copy removes its own object when it is created.
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "framework/utils/type_name.h"

namespace KestroUtils {

template <class T>
class SingletonBehaviour : public engine::Component {
public:
    /// Configured on the object; nothing reads it.
    bool DrawDebugLabel = false;

    /// The one instance, found in the scene when there is no live one; null (with an error) when the scene
    /// has none. The pointer stays valid until the instance's object is destroyed.
    static T* Instance() {
        if (T* live = _instance.Get()) return live;
        return FindAndWake();
    }
    static void SetInstance(T* instance) { _instance = instance; }

    virtual void OnAwake() = 0;

    void Awake() final {
        T* found = Instance();
        if (!found) found = FindAndWake();
        if (found && found != static_cast<T*>(this)) engine::Destroy(&gameObject());
    }

    void Configure(engine::Archive& a) override { a.Field("DrawDebugLabel", DrawDebugLabel); }

private:
    static T* FindAndWake() {
        T* found =
            engine::Runtime::Exists() ? engine::Runtime::Current().scene().FindFirstActive<T>() : nullptr;
        _instance = found;
        if (found)
            found->OnAwake();
        else
            engine::Log::Error("An instance of " + FullTypeName<T>() +
                               " is needed in the scene, but there is none.");
        return found;
    }

    static inline engine::Ref<T> _instance;
};

}  // namespace KestroUtils
