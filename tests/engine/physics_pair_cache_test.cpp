#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/pair_cache.h"

using engine::PairCache;

namespace {

// A contact algorithm that does nothing: pairs hold one so that freeing them can be watched.
struct Algorithm final : btCollisionAlgorithm {
    explicit Algorithm(const btCollisionAlgorithmConstructionInfo& info) : btCollisionAlgorithm(info) {}
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*,
                          const btDispatcherInfo&, btManifoldResult*) override {}
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray&) override {}
    int id = 0;
};

// Writes down which algorithms are freed, in order.
struct Dispatcher final : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    void freeCollisionAlgorithm(void* ptr) override {
        freed.push_back(static_cast<Algorithm*>(ptr)->id);
        btCollisionDispatcher::freeCollisionAlgorithm(ptr);
    }
    std::vector<int> freed;
};

// One cache driven through a sequence of changes; the pairs in array order, with their algorithms.
struct Cache {
    explicit Cache(std::unique_ptr<btHashedOverlappingPairCache> c) : cache(std::move(c)) {}
    std::unique_ptr<btHashedOverlappingPairCache> cache;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    int nextAlgorithm = 1;

    void Add(btBroadphaseProxy& a, btBroadphaseProxy& b) {
        btBroadphasePair* pair = cache->addOverlappingPair(&a, &b);
        if (pair && !pair->m_algorithm) {
            btCollisionAlgorithmConstructionInfo info(&dispatcher, 0);
            auto* algorithm = new (dispatcher.allocateCollisionAlgorithm(sizeof(Algorithm))) Algorithm(info);
            algorithm->id = nextAlgorithm++;
            pair->m_algorithm = algorithm;
        }
    }
    std::string Pairs() const {
        std::string out;
        const btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            out += std::to_string(pairs[i].m_pProxy0->getUid()) + "-" +
                   std::to_string(pairs[i].m_pProxy1->getUid());
            out += pairs[i].m_algorithm ? "+ " : " ";
        }
        return out;
    }
    ~Cache() {
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) cache->cleanOverlappingPair(pairs[i], &dispatcher);
    }
};

// Random pairs among a few dozen proxies come and go, and proxies leave (their algorithms freed first,
// then their pairs taken out, as a collision world removes an object): the cache that knows each proxy's
// partners ends every change with the same pairs in the same places, and frees the same algorithms in
// the same order, as Bullet's own.
TEST(PairCacheTest, AProxyLeavingChangesThePairsExactlyAsBulletsOwnScans) {
    constexpr int kProxies = 40;
    std::vector<btBroadphaseProxy> proxies(kProxies);
    for (int i = 0; i < kProxies; ++i) proxies[i].m_uniqueId = i + 1;
    Cache bullet(std::make_unique<btHashedOverlappingPairCache>());
    Cache ours(std::make_unique<PairCache>());
    std::mt19937 rng(7);
    int most = 0;
    for (int change = 0; change < 4000; ++change) {
        int a = int(rng() % kProxies), b = int(rng() % kProxies), kind = int(rng() % 10);
        if (a == b) continue;
        if (kind < 6) {
            bullet.Add(proxies[a], proxies[b]);
            ours.Add(proxies[a], proxies[b]);
        } else if (kind < 9) {
            bullet.cache->removeOverlappingPair(&proxies[a], &proxies[b], &bullet.dispatcher);
            ours.cache->removeOverlappingPair(&proxies[a], &proxies[b], &ours.dispatcher);
        } else {
            for (Cache* c : {&bullet, &ours}) {
                c->cache->cleanProxyFromPairs(&proxies[a], &c->dispatcher);
                c->cache->removeOverlappingPairsContainingProxy(&proxies[a], &c->dispatcher);
            }
        }
        ASSERT_EQ(ours.Pairs(), bullet.Pairs()) << "after change " << change;
        ASSERT_EQ(ours.dispatcher.freed, bullet.dispatcher.freed) << "after change " << change;
        most = std::max(most, bullet.cache->getNumOverlappingPairs());
    }
    EXPECT_GT(most, 60) << "a crowded cache";
    EXPECT_GT(bullet.dispatcher.freed.size(), 500u);
}

}  // namespace
