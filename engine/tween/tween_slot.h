#pragma once
// Internal: one pooled tween. The fields read every frame sit in the slot itself; callbacks, the
// getter and the shake, path and sequence data live in `extra`, which survives recycling so that a
// reused slot allocates nothing it already had.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tween_value.h"

namespace engine::tween_detail {

inline constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

enum class Kind : uint8_t { Value, Shake, Path, Sequence, Call };
enum class State : uint8_t { Free, Alive, Dead };

enum Flag : uint16_t {
    kPaused = 1 << 0,
    kRealTime = 1 << 1,
    kRelative = 1 << 2,
    kSnapping = 1 << 3,
    kInSequence = 1 << 4,
    kHasLink = 1 << 5,
    kHasOnUpdate = 1 << 6,
    kResolved = 1 << 7,  // start and end values are known
    kInPlay = 1 << 8,    // past the delay, values resolved
    kStartFired = 1 << 9,
    kCompleted = 1 << 10,  // reached its end inside a sequence (top-level tweens die instead)
};

struct SequenceEntry {
    float start = 0;
    uint32_t index = kNone, generation = 0;  // kNone for a callback
    std::function<void()> callback;
};

struct TweenExtra {
    std::function<void(float*)> getter;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
    std::function<bool()> link;
    std::function<void(Vector3)> onPathDirection;
    std::vector<Vector3> points;   // shake offsets, or path waypoints as given
    std::vector<Vector3> samples;  // path polyline
    std::vector<float> lengths;    // path: distance from the start to each sample
    std::vector<SequenceEntry> entries;
    float sequenceTime = -1;      // last time the sequence drove its entries; -1 before anything ran
    float sequenceLastStart = 0;  // where Join places a tween
    int sequenceLoop = 0;
    PathType pathType = PathType::Linear;
    int resolution = 10;
    bool shakeIsRotation = false;

    void Clear() {
        getter = nullptr;
        onStart = onUpdate = onStepComplete = onComplete = onKill = nullptr;
        link = nullptr;
        onPathDirection = nullptr;
        points.clear();
        samples.clear();
        lengths.clear();
        entries.clear();
        sequenceTime = -1;
        sequenceLastStart = 0;
        sequenceLoop = 0;
        pathType = PathType::Linear;
        resolution = 10;
        shakeIsRotation = false;
    }
};

struct TweenSlot {
    uint32_t generation = 1;
    State state = State::Free;
    Kind kind = Kind::Value;
    TweenValueType type = TweenValueType::Float;
    Ease ease = Ease::Linear;
    LoopType loopType = LoopType::Restart;
    uint16_t flags = 0;
    int32_t loops = 1;
    int32_t loopIndex = 0;
    float duration = 0, delay = 0;
    float position = 0;  // within the current loop
    float delayElapsed = 0;
    float easeOvershoot = 0, easePeriod = 0;
    float start[4] = {}, end[4] = {};
    uint32_t parent = kNone;
    const void* target = nullptr;
    const void* id = nullptr;
    std::function<void(const float*)> setter;
    std::unique_ptr<TweenExtra> extra;

    TweenExtra& Extra() {
        if (!extra) extra = std::make_unique<TweenExtra>();
        return *extra;
    }
    bool Has(uint16_t f) const { return (flags & f) != 0; }
    void Set(uint16_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
    /// One loop times the loops, without the delay; infinity for endless loops.
    double FullDuration() const {
        return loops < 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(duration) * loops;
    }
    /// Time since the tween began, the delay included.
    double Total() const {
        return static_cast<double>(delayElapsed) + static_cast<double>(loopIndex) * duration + position;
    }
};

}  // namespace engine::tween_detail

namespace engine {

// Here rather than in one of the manager's files: the store and the stepping both reach every slot
// through it in their hot loops, so it must inline into both.
inline TweenManager::Slot& TweenManager::At(uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
}

}  // namespace engine
