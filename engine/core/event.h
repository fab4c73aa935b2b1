#pragma once
// Multicast event. Handlers run in subscription order. Raising is safe while handlers add or remove
// themselves or others: a removed handler is tombstoned and the list is compacted when the outermost
// raise ends; a handler added during a raise runs from the next raise on. The event may even be
// destroyed by one of its handlers: the raise keeps the handler list alive until it returns.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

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

    /// A member function of an object; it can be removed by the same (object, member) pair.
    template <class T>
    EventToken Add(T* obj, void (T::*member)(Args...)) {
        return Insert([obj, member](Args... a) { (obj->*member)(a...); }, obj, MakeIdentity(member));
    }
    /// A free or static function; it can be removed by the same pointer.
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    EventToken Add(F fn) {
        return Insert(fn, reinterpret_cast<const void*>(fn), Identity{});
    }

    void Remove(EventToken token) {
        for (auto& s : state_->slots)
            if (s.alive && s.id == token.id) return Kill(s);
    }
    template <class T>
    void Remove(T* obj, void (T::*member)(Args...)) {
        RemoveFirst(obj, MakeIdentity(member));
    }
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    void Remove(F fn) {
        RemoveFirst(reinterpret_cast<const void*>(fn), Identity{});
    }
    /// Removes every handler bound to this object.
    void RemoveAll(const void* obj) {
        for (auto& s : state_->slots)
            if (s.alive && obj && s.instance == obj) Kill(s);
    }
    void Clear() {
        for (auto& s : state_->slots)
            if (s.alive) Kill(s);
    }

    int Count() const {
        int n = 0;
        for (auto& s : state_->slots) n += s.alive ? 1 : 0;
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
            if (!keep->slots[i].alive) continue;
            // Copy so that a handler removing itself (and the slot vector growing) cannot free it mid-call.
            Handler fn = keep->slots[i].fn;
            fn(args...);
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
    };
    struct State {
        std::vector<Slot> slots;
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
        state_->slots.push_back(Slot{id, instance, member, std::move(fn), true});
        return EventToken{id};
    }
    void RemoveFirst(const void* instance, Identity member) {
        for (auto& s : state_->slots)
            if (s.alive && s.instance == instance && s.member == member) return Kill(s);
    }
    void Kill(Slot& s) {
        s.alive = false;
        if (state_->raising > 0) {
            state_->dirty = true;  // keep indices stable for the raise in progress
            return;
        }
        Compact(*state_);
    }
    static void Compact(State& st) {
        std::erase_if(st.slots, [](const Slot& s) { return !s.alive; });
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
