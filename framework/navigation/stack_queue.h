#pragma once
// A list with two ends: the front is the stack end (latest first), the back the queue end (earliest
// first). Taking from either end of an empty list gives none.
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace KestroNavigation::Models {

template <class T>
class StackQueue {
public:
    StackQueue() = default;
    /// Keeps the order of `items`, front to back.
    explicit StackQueue(const std::vector<T>& items) : items_(items.begin(), items.end()) {}

    void Push(T x) { items_.push_front(std::move(x)); }
    void Enqueue(T x) { items_.push_back(std::move(x)); }
    std::optional<T> Pop() {
        if (items_.empty()) return std::nullopt;
        T x = std::move(items_.front());
        items_.pop_front();
        return x;
    }
    std::optional<T> Dequeue() {
        if (items_.empty()) return std::nullopt;
        T x = std::move(items_.back());
        items_.pop_back();
        return x;
    }
    /// Valid until the list changes; null when empty.
    const T* PeekStack() const { return items_.empty() ? nullptr : &items_.front(); }
    const T* PeekQueue() const { return items_.empty() ? nullptr : &items_.back(); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    bool CheckIfExists(const T& x) const {
        return std::find(items_.begin(), items_.end(), x) != items_.end();
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::deque<T> items_;
};

}  // namespace KestroNavigation::Models
