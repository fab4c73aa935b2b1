#pragma once
// Multicast event. Handlers run in subscription order. Raising is safe while handlers add or remove
// themselves or others: a removed handler is tombstoned and the list is compacted when the outermost
// raise ends; a handler added during a raise runs from the next raise on. The event may even be
// destroyed by one of its handlers: the raise keeps the handler list alive until it returns. Each
// handler lives in its own slot that never moves, so a raise calls handlers in place and allocates
// nothing. A handler added with an engine object is skipped (and dropped) once that object is gone, so
// a missed unsubscribe cannot call into freed memory.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

/// Returned by adding a handler; removes exactly that handler.
struct EventToken {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()), life_(std::make_shared<char>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventToken Add(Handler fn) { return Insert(std::move(fn), nullptr, Identity{}); }
    /// A handler that belongs to an engine object: it stops running when the object is destroyed.
    EventToken Add(const Object& owner, Handler fn) {
        EventToken t = Insert(std::move(fn), &owner, Identity{});
        state_->slots.back()->owner = owner.Handle();
        return t;
    }
    /// Runs once, at the next raise, and removes itself before it runs.
    EventToken AddOnce(Handler fn) {
        EventToken t = Insert(std::move(fn), nullptr, Identity{});
        state_->slots.back()->once = true;
        return t;
    }

    /// A member function of an object; it can be removed by the same (object, member) pair. When the
    /// object is an engine object, the handler stops running once the object is destroyed.
    template <class T>
    EventToken Add(T* obj, void (T::*member)(Args...)) {
        EventToken t = Insert([obj, member](Args... a) { (obj->*member)(a...); }, obj, MakeIdentity(member));
        if constexpr (std::is_base_of_v<Object, T>)
            state_->slots.back()->owner = static_cast<const Object*>(obj)->Handle();
        return t;
    }
    /// A free or static function; it can be removed by the same pointer.
    template <class F>
    requires std::is_same_v<F, void (*)(Args...)> EventToken Add(F fn) {
        return Insert(fn, reinterpret_cast<const void*>(fn), Identity{});
    }

    void Remove(EventToken token) {
        for (auto& s : state_->slots)
            if (s->alive && s->id == token.id) return Kill(*s);
    }
    template <class T>
    void Remove(T* obj, void (T::*member)(Args...)) {
        RemoveFirst(obj, MakeIdentity(member));
    }
    template <class F>
    requires std::is_same_v<F, void (*)(Args...)>
    void Remove(F fn) { RemoveFirst(reinterpret_cast<const void*>(fn), Identity{}); }
    /// Removes every handler bound to this object.
    void RemoveAll(const void* obj) {
        if (obj) KillWhere([obj](const Slot& s) { return s.instance == obj; });
    }
    void Clear() {
        KillWhere([](const Slot&) { return true; });
    }

    /// Handlers that would run (those of destroyed objects do not count).
    int Count() const {
        int n = 0;
        for (auto& s : state_->slots) n += s->alive && OwnerAlive(*s) ? 1 : 0;
        return n;
    }
    bool HasHandlers() const { return Count() > 0; }

    /// Expires when the event is destroyed; lets a connection outlive its event safely.
    std::weak_ptr<void> Lifetime() const { return life_; }

    template <class... A>
    void Raise(A&&... args) const {
        std::shared_ptr<State> keep = state_;  // survives the event's owner being destroyed by a handler
        size_t n = keep->slots.size();
        ++keep->raising;
        for (size_t i = 0; i < n; ++i) {
            // The slot stays where it is until the outermost raise ends, even if its handler removes it.
            Slot& s = *keep->slots[i];
            if (!s.alive) continue;
            if (!OwnerAlive(s)) {
                s.alive = false;
                keep->dirty = true;
                continue;
            }
            if (s.once) {
                s.alive = false;
                keep->dirty = true;
            }
            s.fn(args...);
        }
        if (--keep->raising == 0 && keep->dirty) Compact(*keep);
    }
    template <class... A>
    void operator()(A&&... args) const {
        Raise(std::forward<A>(args)...);
    }

private:
    struct Identity {
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const Identity& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
    };
    struct Slot {
        uint64_t id;
        const void* instance;
        Identity member;
        Handler fn;
        bool alive;
        bool once = false;
        HandleId owner;  // set: runs only while this engine object lives
    };
    struct State {
        std::vector<std::unique_ptr<Slot>> slots;
        int raising = 0;
        bool dirty = false;
        uint64_t nextId = 1;
    };

    template <class M>
    static Identity MakeIdentity(M member) {
        static_assert(sizeof(M) <= sizeof(Identity::bytes), "member pointer too large");
        Identity id;
        std::memcpy(id.bytes, &member, sizeof(M));
        return id;
    }

    EventToken Insert(Handler fn, const void* instance, Identity member) {
        assert(fn && "adding an empty handler");
        uint64_t id = state_->nextId++;
        state_->slots.push_back(
            std::make_unique<Slot>(Slot{id, instance, member, std::move(fn), true, false, HandleId{}}));
        return EventToken{id};
    }
    void RemoveFirst(const void* instance, Identity member) {
        for (auto& s : state_->slots)
            if (s->alive && OwnerAlive(*s) && s->instance == instance && s->member == member) return Kill(*s);
    }
    // Marks every matching slot first and compacts once: compacting inside the walk would pull the list
    // out from under it.
    template <class Pred>
    void KillWhere(Pred pred) {
        bool any = false;
        for (auto& s : state_->slots)
            if (s->alive && pred(*s)) s->alive = false, any = true;
        if (!any) return;
        state_->dirty = true;
        if (state_->raising == 0) Compact(*state_);
    }
    static bool OwnerAlive(const Slot& s) { return !s.owner || handles::Resolve(s.owner) != nullptr; }
    void Kill(Slot& s) {
        s.alive = false;
        if (state_->raising > 0) {
            state_->dirty = true;  // keep indices stable for the raise in progress
            return;
        }
        Compact(*state_);
    }
    static void Compact(State& st) {
        std::erase_if(st.slots, [](const std::unique_ptr<Slot>& s) { return !s->alive; });
        st.dirty = false;
    }

    std::shared_ptr<State> state_;
    std::shared_ptr<char> life_;
};

/// Removes its handler when it goes out of scope, if the event still exists.
class ScopedConnection {
public:
    ScopedConnection() = default;
    template <class... Args>
    ScopedConnection(Event<Args...>& ev, EventToken token)
        : remove_([&ev, token, alive = ev.Lifetime()]() {
              if (!alive.expired()) ev.Remove(token);
          }) {}
    ScopedConnection(ScopedConnection&& o) noexcept : remove_(std::move(o.remove_)) { o.remove_ = nullptr; }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        Disconnect();
        remove_ = std::move(o.remove_);
        o.remove_ = nullptr;
        return *this;
    }
    ~ScopedConnection() { Disconnect(); }
    void Disconnect() {
        if (remove_) remove_();
        remove_ = nullptr;
    }

private:
    std::function<void()> remove_;
};

}  // namespace engine
