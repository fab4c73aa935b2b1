#pragma once
// Identity and handles. Every scene object and component is an Object with a slot in the handle
// registry: a handle is {index, generation}, and a recycled slot bumps its generation, so a handle to a
// destroyed object resolves to nothing instead of to whatever took its place.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

struct HandleId {
    uint32_t index = 0;  // 0 is null
    uint32_t generation = 0;
    bool operator==(const HandleId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HandleId Handle() const { return handle_; }
    /// A number unique among the live objects of the process (the handle, packed).
    uint64_t InstanceId() const { return (uint64_t(handle_.generation) << 32) | handle_.index; }

protected:
    Object();

private:
    HandleId handle_;
};

namespace handles {
namespace detail {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// The registry's slots as lookups see them, kept in step with its storage: resolving a handle is asked
// for many times a step, so it is inline and never waits on the registry's first-use guard.
struct SlotView {
    const Slot* slots = nullptr;
    size_t size = 0;
};
inline constinit SlotView slotView;
}  // namespace detail

/// The live object behind a handle, or nullptr once it has been destroyed.
inline Object* Resolve(HandleId id) {
    const detail::SlotView& v = detail::slotView;
    if (!id || id.index >= v.size) return nullptr;
    const detail::Slot& s = v.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}
/// How many objects are alive; for tests and leak checks.
int LiveCount();
}  // namespace handles

/// A non-owning reference that knows whether its target is still alive.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(p ? static_cast<const Object*>(p)->Handle() : HandleId{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.Get()) {}

    /// The target, or nullptr when there is none or it has been destroyed.
    T* Get() const { return static_cast<T*>(handles::Resolve(id_)); }
    bool IsAlive() const { return Get() != nullptr; }
    explicit operator bool() const { return IsAlive(); }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing a handle whose object is gone");
        return p;
    }
    T& operator*() const { return *operator->(); }
    HandleId Id() const { return id_; }
    void Reset() { id_ = {}; }

    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    HandleId id_;
};

}  // namespace engine
