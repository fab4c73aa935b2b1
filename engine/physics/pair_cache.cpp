#include "engine/physics/pair_cache.h"

#include <algorithm>

namespace engine {

namespace {

void Insert(std::vector<btBroadphaseProxy*>& list, btBroadphaseProxy* proxy) {
    list.insert(std::lower_bound(list.begin(), list.end(), proxy), proxy);
}

void Erase(std::vector<btBroadphaseProxy*>& list, btBroadphaseProxy* proxy) {
    auto at = std::lower_bound(list.begin(), list.end(), proxy);
    if (at != list.end() && *at == proxy) list.erase(at);
}

bool Holds(const btBroadphasePair& pair, const btBroadphaseProxy* proxy) {
    return pair.m_pProxy0 == proxy || pair.m_pProxy1 == proxy;
}

}  // namespace

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
    int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    if (pair && getNumOverlappingPairs() > before) {
        Insert(partners_[proxy0], proxy1);
        Insert(partners_[proxy1], proxy0);
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                       btDispatcher* dispatcher) {
    int before = getNumOverlappingPairs();
    void* userInfo = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    if (getNumOverlappingPairs() < before) {
        if (auto found = partners_.find(proxy0); found != partners_.end()) Erase(found->second, proxy1);
        if (auto found = partners_.find(proxy1); found != partners_.end()) Erase(found->second, proxy0);
    }
    return userInfo;
}

bool PairCache::PlacesOf(btBroadphaseProxy* proxy, std::vector<int>& out) {
    out.clear();
    auto found = partners_.find(proxy);
    if (found == partners_.end()) return true;
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* partner : found->second) {
        const btBroadphasePair* pair = findPair(proxy, partner);
        if (!pair || !Holds(*pair, proxy)) return false;
        out.push_back(int(pair - first));
    }
    std::sort(out.begin(), out.end());
    return true;
}

// The base class walks the array in order and frees the algorithms of the pairs that hold the proxy.
void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (!PlacesOf(proxy, places_)) {
        btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
        return;
    }
    for (int i : places_) cleanOverlappingPair(getOverlappingPairArray()[i], dispatcher);
}

// The base class walks the array in order and removes each pair that holds the proxy; a removal moves the
// last pair into the freed place, which the walk then looks at again. The same removals in the same order:
// the proxy's pair in the lowest place goes first, and when the pair moved into that place is the proxy's
// too (it was the last of them), the place goes again.
void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (!PlacesOf(proxy, places_)) {
        btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
        partners_.erase(proxy);
        return;
    }
    size_t next = 0, end = places_.size();
    while (next < end) {
        int i = places_[next];
        int last = getNumOverlappingPairs() - 1;
        const btBroadphasePair& pair = getOverlappingPairArray()[i];
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        if (i != last && end - 1 > next && places_[end - 1] == last)
            --end;
        else
            ++next;
    }
    partners_.erase(proxy);
}

}  // namespace engine
