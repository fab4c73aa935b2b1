#pragma once
// A working list that keeps its room between uses, so code that runs every frame or every step does not
// allocate once the list has grown to its usual size. Take() lends a list, emptied; the lease gives it
// back when it ends. A use nested inside another (a callback that reaches the same code) is lent a list
// of its own, which is kept as well, so nesting allocates only when it goes deeper than ever before.
//
//   auto list = _candidates.Take();
//   list->push_back(x);
#include <utility>
#include <vector>

namespace engine {

template <class T>
class ScratchList {
public:
    class Lease {
    public:
        explicit Lease(ScratchList& owner) : owner_(owner) {
            if (!owner.spare_.empty()) {
                list_ = std::move(owner.spare_.back());
                owner.spare_.pop_back();
            }
            list_.clear();
        }
        ~Lease() {
            list_.clear();
            owner_.spare_.push_back(std::move(list_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& operator*() { return list_; }
        std::vector<T>* operator->() { return &list_; }

    private:
        ScratchList& owner_;
        std::vector<T> list_;
    };

    Lease Take() { return Lease(*this); }

private:
    std::vector<std::vector<T>> spare_;
};

}  // namespace engine
