/*
 * Owns the pool of tween slots, creates tweens in it and ends, completes or rewinds them by index
 * or by key. Killing only marks a slot dead and raises its generation, which cuts off its handles
 * at once; Compact later clears the slot and frees it for reuse. Completing and rewinding are both
 * moves in time through MoveTo. A key index from target and id to slots serves the by-target
 * operations, which act on sequences as a whole and skip their children, except that a kill also
 * ends matching children.
 */
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_shapes.h"
#include "engine/tween/tween_slot.h"

namespace engine {

using namespace tween_detail;

namespace {

// Not owned. Whoever sets it keeps the manager alive; the destructor clears it only if it still
// points to that manager.
TweenManager* gCurrent = nullptr;

}  // namespace

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    if (gCurrent == this) gCurrent = nullptr;
}

TweenManager& TweenManager::Current() {
    // Callers that may run without a manager use CurrentOrNull instead.
    assert(gCurrent && "no tween manager is current: the runtime sets one with TweenManager::SetCurrent");
    return *gCurrent;
}
TweenManager* TweenManager::CurrentOrNull() {
    return gCurrent;
}
void TweenManager::SetCurrent(TweenManager* manager) {
    gCurrent = manager;
}

// ---- Pool ----

TweenManager::Slot* TweenManager::Find(uint32_t index, uint32_t generation) const {
    if (index >= slotCount_) return nullptr;
    Slot& s = At(index);
    // The state is tested too, because a freed slot already carries the generation its next tween
    // will have.
    return s.generation == generation && s.state == State::Alive ? &s : nullptr;
}

uint32_t TweenManager::Allocate(Kind kind, float duration) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // A chunk is added whenever the count reaches a multiple of the chunk size, which must be
        // a power of two for this mask. Chunks stay where they are, so slot references survive
        // later allocations.
        if ((slotCount_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
        index = slotCount_++;
    }
    Slot& s = At(index);
    s.state = State::Alive;
    s.kind = kind;
    s.ease = kind == Kind::Sequence || kind == Kind::Call ? Ease::Linear : defaultEase_;
    // Negative, infinite and NaN durations become 0.
    s.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    active_.push_back(index);
    return index;
}

void TweenManager::Compact() {
    // A running callback lives in its slot, so nothing is cleared until it has returned; the due
    // flag stays set for the next call.
    if (callbackDepth_ > 0 || !compactDue_) return;
    compactDue_ = false;
    // Children of sequences leave this list but stay alive. Dead slots must leave it before they
    // are freed, or a reused slot would be listed twice.
    std::erase_if(active_, [this](uint32_t i) {
        const Slot& s = At(i);
        return s.state != State::Alive || s.Has(kInSequence);
    });
    for (uint32_t i : dead_) {
        Slot& s = At(i);
        // Must precede the reset, since the old keys are read from the slot to remove it from the
        // index.
        SetKeys(i, nullptr, nullptr);
        // The generation outlives the reset, so old handles do not match the next tween here. The
        // extra block is kept as well, emptied, to spare an allocation.
        uint32_t gen = s.generation;
        std::unique_ptr<TweenExtra> extra = std::move(s.extra);
        s = Slot{};
        s.generation = gen;
        if (extra) {
            extra->Clear();
            s.extra = std::move(extra);
        }
        free_.push_back(i);
    }
    dead_.clear();
}

// ---- Creation ----

Tween TweenManager::CreateValue(TweenValueType type, std::function<void(float*)> getter,
                                std::function<void(const float*)> setter, const float* end, float duration) {
    uint32_t i = Allocate(Kind::Value, duration);
    Slot& s = At(i);
    s.type = type;
    // `end` must hold four floats whatever the type. The getter is not called here, so the start
    // value is still open.
    std::copy(end, end + 4, s.end);
    s.setter = std::move(setter);
    s.Extra().getter = std::move(getter);
    return Tween(this, i, s.generation);
}

Tween TweenManager::CreateShake(TweenValueType type, std::function<void(float*)> getter,
                                std::function<void(const float*)> setter, float duration, Vector3 strength,
                                int vibrato, float randomness, bool fadeOut, bool punch, float elasticity) {
    uint32_t i = Allocate(Kind::Shake, duration);
    Slot& s = At(i);
    s.type = type;
    // Replaces the default ease that Allocate gave the slot.
    s.ease = Ease::Linear;
    s.setter = std::move(setter);
    TweenExtra& x = s.Extra();
    x.getter = std::move(getter);
    int dims = type == TweenValueType::Float ? 1 : type == TweenValueType::Vector2 ? 2 : 3;
    // The offsets are built from the slot's duration, which Allocate has already cleaned of
    // invalid values.
    if (punch)
        BuildPunchOffsets(x.points, s.duration, strength, vibrato, elasticity);
    else
        BuildShakeOffsets(x.points, s.duration, strength, vibrato, randomness, fadeOut, dims);
    return Tween(this, i, s.generation);
}

Tween TweenManager::CreatePath(std::function<void(float*)> getter, std::function<void(const float*)> setter,
                               std::span<const Vector3> waypoints, float duration, PathType type,
                               int resolution) {
    uint32_t i = Allocate(Kind::Path, duration);
    Slot& s = At(i);
    s.type = TweenValueType::Vector3;
    s.setter = std::move(setter);
    TweenExtra& x = s.Extra();
    x.getter = std::move(getter);
    // Copied, because the span does not own its points.
    x.points.assign(waypoints.begin(), waypoints.end());
    x.pathType = type;
    x.resolution = std::max(1, resolution);
    return Tween(this, i, s.generation);
}

Sequence TweenManager::NewSequence() {
    uint32_t i = Allocate(Kind::Sequence, 0);
    Slot& s = At(i);
    // Creates the extra block right away; KillSlot reads a sequence's entries without checking for
    // it.
    s.Extra();
    return Sequence(this, i, s.generation);
}

Tween TweenManager::DelayedCall(float seconds, std::function<void()> action, bool realTime) {
    // The wait is the duration, not the delay, and the action is the completion callback.
    // Completing the call early therefore runs the action, killing it does not, and setting
    // OnComplete on the handle replaces it.
    uint32_t i = Allocate(Kind::Call, seconds);
    Slot& s = At(i);
    s.Set(kRealTime, realTime);
    s.Extra().onComplete = std::move(action);
    return Tween(this, i, s.generation);
}

// ---- Kill, complete, rewind ----

void TweenManager::KillSlot(uint32_t index, bool runOnKill) {
    Slot& s = At(index);
    if (s.state != State::Alive) return;
    // Marked dead before any callback runs, so a kill from within one returns at once.
    s.state = State::Dead;
    ++s.generation;
    dead_.push_back(index);
    compactDue_ = true;
    // Children go first, so their kill callbacks run before the sequence's own. Callback entries
    // and children that have already ended are skipped.
    if (s.kind == Kind::Sequence) {
        for (SequenceEntry& en : s.extra->entries)
            if (en.index != kNone && Find(en.index, en.generation)) KillSlot(en.index, runOnKill);
    }
    // The callbacks stay in the slot until compaction, so a tween may kill itself from its own callback.
    if (runOnKill && s.extra && s.extra->onKill) Invoke(s.extra->onKill);
}

void TweenManager::CompleteSlot(uint32_t index) {
    Slot& s = At(index);
    // An endless tween has no end to move to, so the current loop becomes the last: at loop index
    // 3 the count becomes 4.
    if (s.loops < 0) s.loops = s.loopIndex + 1;
    MoveTo(index, s.delay + s.FullDuration(), true);
}

void TweenManager::RewindSlot(uint32_t index, bool includeDelay) {
    Slot& s = At(index);
    // Time 0 lies before the delay, and a time equal to the delay is the start of the first loop.
    MoveTo(index, includeDelay ? 0.0 : s.delay, false);
    // The move may have ended the tween. Restart relies on the pause set here and lifts it
    // afterwards.
    if (s.state == State::Alive) s.Set(kPaused, true);
}

void TweenManager::Index(uint32_t index, const void* key) {
    if (key) byKey_[key].push_back(index);
}

void TweenManager::Unindex(uint32_t index, const void* key) {
    if (!key) return;
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return;
    std::erase(it->second, index);
    // An emptied list is kept for the key's next tween (characters tween the same parts again and
    // again), unless the index has grown past what a match keeps tweening.
    constexpr size_t kKeptKeys = 4096;
    if (it->second.empty() && byKey_.size() > kKeptKeys) byKey_.erase(it);
}

// Only real changes touch the index: swapping target A and id B leaves both lists as they are. The
// fields are written last because the comparisons need the old keys.
void TweenManager::SetKeys(uint32_t index, const void* target, const void* id) {
    Slot& s = At(index);
    // Each key is listed once per slot, also when it is both the target and the id.
    auto among = [](const void* k, const void* a, const void* b) { return k == a || k == b; };
    if (s.target && !among(s.target, target, id)) Unindex(index, s.target);
    if (s.id && s.id != s.target && !among(s.id, target, id)) Unindex(index, s.id);
    if (target && !among(target, s.target, s.id)) Index(index, target);
    if (id && id != target && !among(id, s.target, s.id)) Index(index, id);
    s.target = target;
    s.id = id;
}

std::vector<uint32_t> TweenManager::SlotsOf(const void* key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? std::vector<uint32_t>{} : it->second;
}

bool TweenManager::Matches(const Slot& s, const void* key) const {
    return key && s.state == State::Alive && (s.target == key || s.id == key);
}

template <class F>
int TweenManager::ForEachTopLevel(const void* targetOrId, F&& f) {
    if (!targetOrId) return 0;
    int count = 0;
    // A copy: a callback run by f may start or kill tweens of the same target.
    for (uint32_t i : SlotsOf(targetOrId)) {
        // Checked again for each slot, since an earlier call of `f` may have killed it or changed
        // its keys.
        if (!Matches(At(i), targetOrId) || At(i).parent != kNone) continue;
        ++count;
        f(i);
    }
    return count;
}

// The result counts top-level tweens only.
int TweenManager::Kill(const void* targetOrId, bool complete) {
    int count = ForEachTopLevel(targetOrId, [&](uint32_t i) {
        if (complete)
            CompleteSlot(i);
        else
            KillSlot(i, true);
    });
    if (!targetOrId) return 0;
    // Children of sequences are not top-level, but a kill by target ends them too.
    for (uint32_t i : SlotsOf(targetOrId)) {
        Slot& s = At(i);
        if (Matches(s, targetOrId) && s.parent != kNone) KillSlot(i, true);
    }
    return count;
}

int TweenManager::Complete(const void* targetOrId) {
    return ForEachTopLevel(targetOrId, [&](uint32_t i) { CompleteSlot(i); });
}

int TweenManager::Rewind(const void* targetOrId, bool includeDelay) {
    return ForEachTopLevel(targetOrId, [&](uint32_t i) { RewindSlot(i, includeDelay); });
}

int TweenManager::Pause(const void* targetOrId) {
    return ForEachTopLevel(targetOrId, [&](uint32_t i) { At(i).Set(kPaused, true); });
}

int TweenManager::Play(const void* targetOrId) {
    return ForEachTopLevel(targetOrId, [&](uint32_t i) { At(i).Set(kPaused, false); });
}

// Paused tweens count as well. Null is never indexed, so it gives false.
bool TweenManager::IsTweening(const void* targetOrId) const {
    auto it = byKey_.find(targetOrId);
    if (it == byKey_.end()) return false;
    for (uint32_t i : it->second) {
        const Slot& s = At(i);
        if (Matches(s, targetOrId) && s.parent == kNone) return true;
    }
    return false;
}

void TweenManager::KillAll(bool complete) {
    // The count is fixed up front, so tweens started by callbacks are spared. Indexing is used
    // because such a start may reallocate the list.
    for (size_t k = 0, n = active_.size(); k < n; ++k) {
        uint32_t i = active_[k];
        Slot& s = At(i);
        if (s.state != State::Alive || s.parent != kNone) continue;
        if (complete)
            CompleteSlot(i);
        else
            KillSlot(i, true);
    }
    if (!updating_) Compact();
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (uint32_t i : active_) {
        const Slot& s = At(i);
        // Dead slots and new sequence children stay listed until the next compaction, so both are
        // filtered out here.
        n += s.state == State::Alive && s.parent == kNone;
    }
    return n;
}

int TweenManager::PlayingCount() const {
    int n = 0;
    for (uint32_t i : active_) {
        const Slot& s = At(i);
        n += s.state == State::Alive && s.parent == kNone && !s.Has(kPaused);
    }
    return n;
}

}  // namespace engine
