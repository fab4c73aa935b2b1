#pragma once
// Bullet's hashed pair cache, knowing each proxy's partners. A collider that leaves the world has Bullet
// look through every pair twice (once to free its contact algorithms, once to take its pairs out): with
// the tens of thousands of pairs of a crowded level, that costs more than the rest of a step. Here both
// go straight to the proxy's own pairs and do to the cache exactly what those walks do, in the same order,
// so the pairs left sit where Bullet's walks would have left them.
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
    /// The places of the proxy's pairs in the pair array, ascending; false when a partner kept here names
    /// no pair (then the walks of the base class run instead).
    bool PlacesOf(btBroadphaseProxy* proxy, std::vector<int>& out);

    // Each proxy's partners, sorted; a proxy's list stays (empty) until the proxy leaves.
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
    std::vector<int> places_;
};

}  // namespace engine
