#include "engine/physics/pair_cache.h"

#include <algorithm>

namespace engine {

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (pair && getNumOverlappingPairs() > before) {
        partners_[proxy0].push_back(proxy1);
        partners_[proxy1].push_back(proxy0);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                       btDispatcher* dispatcher) {
    int before = getNumOverlappingPairs();
    void* userInfo = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() < before) {
        Forget(proxy0, proxy1);
        Forget(proxy1, proxy0);
    }
    return userInfo;
}

void PairCache::Forget(btBroadphaseProxy* proxy, btBroadphaseProxy* partner) {
    auto found = partners_.find(proxy);
    if (found == partners_.end()) return;
    std::vector<btBroadphaseProxy*>& list = found->second;
    auto at = std::find(list.begin(), list.end(), partner);
    if (at != list.end()) {
        *at = list.back();
        list.pop_back();
    }
    if (list.empty()) partners_.erase(found);
}

bool PairCache::PairIndicesOf(btBroadphaseProxy* proxy, std::vector<int>& out) {
    out.clear();
    auto found = partners_.find(proxy);
    if (found == partners_.end()) return true;
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* partner : found->second) {
        const btBroadphasePair* pair = findPair(proxy, partner);
        if (!pair) return false;
        out.push_back(int(pair - first));
    }
    std::sort(out.begin(), out.end());
    return true;
}

// The base class walks the array in order and frees the algorithms of the pairs that hold the proxy.
void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (!PairIndicesOf(proxy, indices_)) {
        btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
        return;
    }
    for (int i : indices_) cleanOverlappingPair(getOverlappingPairArray()[i], dispatcher);
}

// The base class walks the array in order and removes each pair that holds the proxy; a removal moves the
// last pair into the freed place, which the walk then looks at again. The same removals in the same order:
// the proxy's pair at the lowest place goes first, and when the pair moved into its place is the proxy's
// own (it was the last of them), that place goes again.
void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (!PairIndicesOf(proxy, indices_)) {
        btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
        return;
    }
    size_t next = 0, end = indices_.size();
    while (next < end) {
        int i = indices_[next];
        int last = getNumOverlappingPairs() - 1;
        btBroadphasePair& pair = getOverlappingPairArray()[i];
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        if (i != last && end - 1 > next && indices_[end - 1] == last)
            --end;
        else
            ++next;
    }
    partners_.erase(proxy);
}

}  // namespace engine
