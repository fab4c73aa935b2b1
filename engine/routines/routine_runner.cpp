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
    Entry e;
    e.id = nextId_++;
    if (owner) {
        e.owner = owner->Handle();
        e.hasOwner = true;
    }
    e.stack.push_back(std::make_shared<Routine>(std::move(routine)));
    entries_.push_back(std::move(e));
    RoutineId id{entries_.back().id};
    ++depth_;
    Advance(entries_.size() - 1);
    --depth_;
    CompactIfIdle();
    return id;
}

void RoutineRunner::Advance(size_t index) {
    for (;;) {
        // Re-read the entry each time round: a resumed routine may start others and grow the list.
        if (entries_[index].dead) return;
        std::shared_ptr<Routine> top = entries_[index].stack.back();
        bool yielded = top->Resume();
        Entry& e = entries_[index];
        if (e.dead) return;  // stopped from inside its own step
        if (!yielded) {
            if (auto err = top->TakeError()) LogRoutineError(err);
            e.stack.pop_back();
            if (e.stack.empty()) {
                e.dead = true;
                dirty_ = true;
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
        case WaitKind::Frame: return true;
        case WaitKind::Seconds: return clock_.Time() + kTimeEpsilon >= e.until;
        case WaitKind::Realtime: return clock_.RealtimeSinceStartup() + kTimeEpsilon >= e.until;
        case WaitKind::Fixed: return false;
        case WaitKind::Until: return !e.condition || e.condition();
        case WaitKind::While: return !e.condition || !e.condition();
    }
    return false;
}

void RoutineRunner::StepFrame() {
    ++depth_;
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead) continue;
        if (e.hasOwner && !handles::Resolve(e.owner)) {
            e.dead = true;
            dirty_ = true;
            continue;
        }
        if (Ready(e)) Advance(i);
    }
    --depth_;
    CompactIfIdle();
}

void RoutineRunner::StepFixed() {
    ++fixedSteps_;
    ++depth_;
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.kind != WaitKind::Fixed || fixedSteps_ < e.readyFixedStep) continue;
        if (e.hasOwner && !handles::Resolve(e.owner)) {
            e.dead = true;
            dirty_ = true;
            continue;
        }
        Advance(i);
    }
    --depth_;
    CompactIfIdle();
}

void RoutineRunner::Stop(RoutineId id) {
    for (auto& e : entries_) {
        if (e.id == id.value && !e.dead) {
            e.dead = true;
            dirty_ = true;
            break;
        }
    }
    CompactIfIdle();
}

void RoutineRunner::StopAll(const Object* owner) {
    if (!owner) return;
    HandleId h = owner->Handle();
    for (auto& e : entries_) {
        if (!e.dead && e.hasOwner && e.owner == h) {
            e.dead = true;
            dirty_ = true;
        }
    }
    CompactIfIdle();
}

bool RoutineRunner::IsRunning(RoutineId id) const {
    for (auto& e : entries_)
        if (e.id == id.value) return !e.dead;
    return false;
}

int RoutineRunner::RunningCount() const {
    int n = 0;
    for (auto& e : entries_) n += e.dead ? 0 : 1;
    return n;
}

void RoutineRunner::Clear() {
    for (auto& e : entries_) e.dead = true;
    dirty_ = true;
    CompactIfIdle();
}

void RoutineRunner::CompactIfIdle() {
    // A routine's frame is only freed when no routine is running, since the one being stopped may be the
    // one whose code is executing right now.
    if (depth_ > 0 || !dirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    dirty_ = false;
}

}  // namespace engine
