/*
 * Schedules a recycle as a keyed coroutine and lists its key with the pool manager, which stops
 * routines still pending when it is destroyed.
 */
#include "plugins/pool/object_pool_extensions.h"

#include <algorithm>

#include "framework/routines/coroutine_controller.h"

namespace Plugins::OrvObjectPool {

// The instance id makes the key unique per object: id 42 gives "particleDelayedDestroyRoutine42".
std::string ObjectPoolExtensions::DelayedRecycleKey(const engine::GameObject& obj) {
    return "particleDelayedDestroyRoutine" + std::to_string(obj.InstanceId());
}

void ObjectPoolExtensions::Recycle(engine::GameObject* obj, float delay, std::function<void()> onComplete) {
    Manager* m = Manager::Instance();
    if (!obj || !m) return;
    std::string key = DelayedRecycleKey(*obj);
    m->CoroutineKeys.push_back(key);
    engine::Ref<engine::GameObject> target(obj);
    engine::Ref<Manager> manager(m);
    KestroCoroutine::CoroutineController::DoAfterGivenTime(
        delay,
        [target, manager, key, onComplete = std::move(onComplete)] {
            if (Manager* live = manager.Get()) {
                auto& keys = live->CoroutineKeys;
                if (auto it = std::find(keys.begin(), keys.end(), key); it != keys.end()) keys.erase(it);
            }
            // The object may have died during the delay; onComplete runs all the same.
            if (engine::GameObject* o = target.Get()) Manager::Recycle(o);
            if (onComplete) onComplete();
        },
        key, false, true);
}

}  // namespace Plugins::OrvObjectPool
