#pragma once
// Small list operations the characters and the interface use: a random element (optionally one that
// satisfies a test), a shuffle, and finding an element by identity. Randomness comes from the game's
// one seedable generator.
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/random.h"

namespace Game::Scripts::Characters {

struct ListExtensions {
    /// Up to 100 random picks for one that satisfies `predicate`; after that (or without one) any element.
    /// The list must not be empty.
    template <class T>
    static T& GetRandomElement(std::vector<T>& ts, const std::function<bool(const T&)>& predicate = {}) {
        return GetRandomElement(ts, 0, int(ts.size()), predicate);
    }
    /// The same, drawing the index from startIndex up to but not including endIndex.
    template <class T>
    static T& GetRandomElement(std::vector<T>& ts, int startIndex, int endIndex,
                               const std::function<bool(const T&)>& predicate = {}) {
        if (predicate)
            for (int i = 0; i < 100; ++i) {
                T& t = ts[size_t(engine::Random::Range(startIndex, endIndex))];
                if (predicate(t)) return t;
            }
        return ts[size_t(engine::Random::Range(startIndex, endIndex))];
    }
    template <class T>
    static void Shuffle(std::vector<T>& ts) {
        for (int i = 0; i + 1 < int(ts.size()); ++i) {
            int j = engine::Random::Range(i, int(ts.size()));
            std::swap(ts[size_t(i)], ts[size_t(j)]);
        }
    }
    /// The first index holding the very same object as `o` (not an equal one); -1 when none does.
    template <class T>
    static int IndexOf(const std::vector<T*>& ts, const void* o) {
        for (size_t i = 0; i < ts.size(); ++i)
            if (static_cast<const void*>(ts[i]) == o) return int(i);
        return -1;
    }
    template <class T>
    static int IndexOf(const std::vector<T>& ts, const T* o) {
        for (size_t i = 0; i < ts.size(); ++i)
            if (&ts[i] == o) return int(i);
        return -1;
    }
};

}  // namespace Game::Scripts::Characters
