/*
 * Tests two small containers: a flat map, compared step by step with std::map, and a pool that
 * lends out lists for temporary use. The map test applies each random edit to both maps and
 * compares sizes as it goes, then the full contents at the end.
 */
#include "engine/core/flat_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "engine/core/scratch_list.h"

namespace {

// The flat map behaves like std::map under a random mix of inserts, lookups and erases.
TEST(FlatMap, AgreesWithStdMapUnderRandomEdits) {
    engine::FlatMap<int, int> flat;
    std::map<int, int> reference;
    // The fixed seed repeats the same edits on every run, so a failure can be reproduced.
    std::mt19937 gen(5);
    for (int step = 0; step < 3000; ++step) {
        // With just 64 keys over 3000 steps, edits often hit a key that is already there, which
        // covers overwriting and erasing as well as plain inserts.
        int key = static_cast<int>(gen() % 64);
        switch (gen() % 4) {
            case 0:
            case 1:
                flat[key] = step;
                reference[key] = step;
                break;
            case 2:
                EXPECT_EQ(flat.erase(key), reference.erase(key));
                break;
            case 3:
                // Erases by iterator, and only after a successful find, since end() must not be
                // erased; the reference erases by key, which does nothing if the key is absent.
                if (auto it = flat.find(key); it != flat.end()) it = flat.erase(it);
                reference.erase(key);
                break;
        }
        ASSERT_EQ(flat.size(), reference.size());
    }
    // Walks both maps side by side, so the flat map must iterate in ascending key order too. The
    // equal sizes asserted above keep this iterator from running past the end.
    auto it = reference.begin();
    for (auto& [key, value] : flat) {
        EXPECT_EQ(key, it->first);
        EXPECT_EQ(value, it->second);
        ++it;
    }
    // Has to come before the next line, whose [] inserts the key.
    EXPECT_EQ(flat.count(1000), 0u);
    EXPECT_EQ(flat[1000], 0) << "a missing key is added value-initialised";
}

TEST(ScratchList, LendsAnEmptyListAndANestedUseGetsItsOwn) {
    engine::ScratchList<int> scratch;
    {
        auto outer = scratch.Take();
        outer->assign({1, 2, 3});
        {
            auto inner = scratch.Take();
            EXPECT_TRUE(inner->empty());
            inner->push_back(9);
            EXPECT_NE(inner->data(), outer->data());
        }
        EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3})) << "the nested use left the outer list alone";
    }
    // The outer list went back with three elements in it, yet must be lent out empty, with its
    // storage kept for reuse.
    auto again = scratch.Take();
    EXPECT_TRUE(again->empty());
    EXPECT_GE(again->capacity(), 1u) << "the room of an earlier use is lent again";
}

}  // namespace
