#include "engine/routines/routine_runner.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"

namespace engine {

namespace {
// Time comparisons forgive float summing error, so a 2 s wait stepped at 1/60 s ends on frame 120.
constexpr double kTimeEpsilon = 1e-5;

void LogRoutineError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        Log::Exception(std::string("A routine failed: ") + ex.what());
    } catch (...) {
        Log::Exception("A routine failed with an unknown error");
    }
}
}  // namespace

RoutineId RoutineRunner::Start(Routine routine, const Object* owner) {
    if (!routine) return {};
    // Ended entries are kept for re-use (with their nesting stack's room), so starting a routine in
    // play costs only the routine's own frame.
    std::unique_ptr<Entry> owned;
    if (spare_.empty()) {
        owned = std::make_unique<Entry>();
    } else {
        owned = std::move(spare_.back());
        spare_.pop_back();
    }
    Entry& e = *owned;
    e.id = nextId_++;
    if (owner) {
        e.owner = owner->Handle();
        e.hasOwner = true;
        auto& list = byOwner_[OwnerKey(e.owner)];
        e.ownerSlot = list.size();
        list.push_back(&e);
    }
    e.stack.push_back(std::make_shared<Routine>(std::move(routine)));
    byId_[e.id] = &e;
    ++running_;
    entries_.push_back(std::move(owned));
    RoutineId id{e.id};
    ++depth_;
    Advance(e);
    --depth_;
    CompactIfIdle();
    return id;
}

void RoutineRunner::End(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    dirty_ = true;
    --running_;
    byId_.erase(e.id);
    if (!e.hasOwner) return;
    auto it = byOwner_.find(OwnerKey(e.owner));
    if (it == byOwner_.end()) return;
    auto& list = it->second;
    Entry* last = list.back();
    list[e.ownerSlot] = last;
    last->ownerSlot = e.ownerSlot;
    list.pop_back();
    // An emptied list is kept for the owner's next routine, unless the index has grown past what a
    // scene keeps running.
    constexpr size_t kKeptOwners = 4096;
    if (list.empty() && byOwner_.size() > kKeptOwners) byOwner_.erase(it);
}

void RoutineRunner::Advance(Entry& e) {
    // Entries live on the heap, so `e` stays put while a resumed routine starts others.
    for (;;) {
        if (e.dead) return;
        std::shared_ptr<Routine> top = e.stack.back();
        bool yielded = top->Resume();
        if (e.dead) return;  // stopped from inside its own step
        if (!yielded) {
            if (auto err = top->TakeError()) LogRoutineError(err);
            e.stack.pop_back();
            if (e.stack.empty()) {
                End(e);
                return;
            }
            continue;  // the caller of a nested routine goes on at once
        }
        WaitInstruction w = top->TakeInstruction();
        if (auto* nested = std::get_if<std::shared_ptr<Routine>>(&w)) {
            if (*nested && !(*nested)->Done()) e.stack.push_back(std::move(*nested));
            continue;
        }
        SetWait(e, std::move(w));
        return;
    }
}

void RoutineRunner::SetWait(Entry& e, WaitInstruction&& w) {
    e.yieldFrame = clock_.FrameCount();
    e.condition = nullptr;
    std::visit(
        [&](auto&& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, WaitForNextFrame>) {
                e.kind = WaitKind::Frame;
            } else if constexpr (std::is_same_v<T, WaitForSeconds>) {
                e.kind = WaitKind::Seconds;
                e.until = clock_.Time() + v.seconds;
            } else if constexpr (std::is_same_v<T, WaitForSecondsRealtime>) {
                e.kind = WaitKind::Realtime;
                e.until = clock_.RealtimeSinceStartup() + v.seconds;
            } else if constexpr (std::is_same_v<T, WaitForFixedUpdate>) {
                e.kind = WaitKind::Fixed;
                e.readyFixedStep = fixedSteps_ + 1;
            } else if constexpr (std::is_same_v<T, WaitUntil>) {
                e.kind = WaitKind::Until;
                e.condition = std::move(v.condition);
            } else if constexpr (std::is_same_v<T, WaitWhile>) {
                e.kind = WaitKind::While;
                e.condition = std::move(v.condition);
            }
        },
        w);
}

bool RoutineRunner::Ready(const Entry& e) const {
    if (clock_.FrameCount() <= e.yieldFrame) return false;
    switch (e.kind) {
        case WaitKind::Frame:
            return true;
        case WaitKind::Seconds:
            return clock_.Time() + kTimeEpsilon >= e.until;
        case WaitKind::Realtime:
            return clock_.RealtimeSinceStartup() + kTimeEpsilon >= e.until;
        case WaitKind::Fixed:
            return false;
        case WaitKind::Until:
            return !e.condition || e.condition();
        case WaitKind::While:
            return !e.condition || !e.condition();
    }
    return false;
}

void RoutineRunner::StepFrame() {
    ++depth_;
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        if (e.dead) continue;
        if (e.hasOwner && !handles::Resolve(e.owner)) {
            End(e);
            continue;
        }
        if (Ready(e)) Advance(e);
    }
    --depth_;
    CompactIfIdle();
}

void RoutineRunner::StepFixed() {
    ++fixedSteps_;
    ++depth_;
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        if (e.dead || e.kind != WaitKind::Fixed || fixedSteps_ < e.readyFixedStep) continue;
        if (e.hasOwner && !handles::Resolve(e.owner)) {
            End(e);
            continue;
        }
        Advance(e);
    }
    --depth_;
    CompactIfIdle();
}

void RoutineRunner::Stop(RoutineId id) {
    auto it = byId_.find(id.value);
    if (it != byId_.end()) End(*it->second);
    CompactIfIdle();
}

void RoutineRunner::StopAll(const Object* owner) {
    if (!owner) return;
    // End() takes each routine out of the owner's list (and may drop the emptied list).
    const uint64_t key = OwnerKey(owner->Handle());
    for (auto it = byOwner_.find(key); it != byOwner_.end() && !it->second.empty(); it = byOwner_.find(key))
        End(*it->second.back());
    CompactIfIdle();
}

bool RoutineRunner::IsRunning(RoutineId id) const {
    return byId_.count(id.value) != 0;
}

int RoutineRunner::RunningCount() const {
    return running_;
}

void RoutineRunner::Clear() {
    for (auto& e : entries_) End(*e);
    CompactIfIdle();
}

void RoutineRunner::CompactIfIdle() {
    // A routine's frame is only freed when no routine is running, since the one being stopped may be the
    // one whose code is executing right now.
    if (depth_ > 0 || !dirty_) return;
    dirty_ = false;
    // Out of the list first, then freed: a routine's frame may start another as it goes.
    auto dying = dying_.Take();
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->dead)
            dying->push_back(std::move(entries_[i]));
        else
            entries_[kept++] = std::move(entries_[i]);
    }
    entries_.resize(kept);
    for (auto& owned : *dying) {
        // The routines' frames go now; the entry and its stack's room stay for the next start.
        auto stack = std::move(owned->stack);
        stack.clear();
        *owned = Entry{};
        owned->stack = std::move(stack);
        spare_.push_back(std::move(owned));
    }
}

}  // namespace engine
