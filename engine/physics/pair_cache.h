#pragma once
// Bullet's hashed pair cache, knowing each proxy's partners. A collider that leaves the world has Bullet
// look through every pair twice (once to free its contact algorithms, once to take its pairs out), which
// with a few thousand pairs costs more than the rest of a step. Here both go straight to the proxy's own
// pairs and do to the cache exactly what those scans do, in the same order, so the pairs left keep the
// order Bullet would have given them.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <unordered_map>
#include <vector>

namespace engine {

class PairCache final : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

private:
    /// The indices of the proxy's pairs in the pair array, ascending; false when the partners kept here
    /// do not all name a pair (then the scans of the base class run instead).
    bool PairIndicesOf(btBroadphaseProxy* proxy, std::vector<int>& out);
    void Forget(btBroadphaseProxy* proxy, btBroadphaseProxy* partner);

    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
    std::vector<int> indices_;
};

}  // namespace engine
