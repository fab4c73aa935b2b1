#pragma once
// The tween runner. One per runtime; the frame loop calls Update once a frame, after the routines.
// Tween objects are pooled: in steady state a frame allocates nothing, and creating a tween reuses a
// recycled slot (only callbacks whose captures do not fit std::function's inline buffer allocate).
//
// Getters and setters are any callables; pass lambdas rather than std::function objects so that the
// wrapped callable stays small. Everything runs on the main thread.
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_value.h"

namespace engine {

namespace tween_detail {
struct TweenSlot;
enum class Kind : uint8_t;
}  // namespace tween_detail

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    /// The runtime's manager, for code that has no other way to reach it; asserts when none is set.
    static TweenManager& Current();
    static TweenManager* CurrentOrNull();
    /// The runtime sets its manager here; a manager that is destroyed clears itself.
    static void SetCurrent(TweenManager* manager);

    /// Applies to tweens created afterwards that set no ease. OutQuad unless changed.
    void SetDefaultEase(Ease ease) { defaultEase_ = ease == Ease::Unset ? Ease::OutQuad : ease; }
    Ease DefaultEase() const { return defaultEase_; }

    /// Advances every playing tween by the game or the real time step. Tweens created during the update
    /// start with the next one.
    void Update(float gameDeltaTime, float realDeltaTime);

    /// Tweens `getter()`'s value to `endValue` over `duration` seconds, writing through `setter`.
    /// The start value is read when the tween starts (after its delay). Types: float, int, Vector2,
    /// Vector3, Quaternion (spherical interpolation), Color.
    template <class G, class S, class T = std::decay_t<std::invoke_result_t<G&>>>
    Tween To(G&& getter, S&& setter, std::type_identity_t<T> endValue, float duration) {
        float end[4] = {};
        TweenValueTraits<T>::Pack(endValue, end);
        return CreateValue(TweenValueTraits<T>::kType, WrapGetter<T>(std::forward<G>(getter)),
                           WrapSetter<T>(std::forward<S>(setter)), end, duration);
    }
    /// A tween of a value that lives nowhere but in the setter's calls: from `from` to `to`.
    template <class T, class S>
    Tween Value(T from, std::type_identity_t<T> to, float duration, S&& setter) {
        return To([from] { return from; }, std::forward<S>(setter), to, duration);
    }
    /// Tweens only the alpha of a colour; the other channels are read afresh at every write.
    template <class G, class S>
    Tween ToAlpha(G&& getter, S&& setter, float endAlpha, float duration) {
        float end[4] = {endAlpha, 0, 0, 0};
        return CreateValue(TweenValueType::Alpha, WrapGetter<Color>(std::forward<G>(getter)),
                           WrapSetter<Color>(std::forward<S>(setter)), end, duration);
    }

    /// Shakes a float, Vector2, Vector3 (position or scale style) or Quaternion (strength in degrees per
    /// axis) around its start value and ends exactly on it. `vibrato` is swings per second, `randomness`
    /// (0..180 degrees) how far each swing may turn away from the opposite of the last one.
    template <class G, class S, class T = std::decay_t<std::invoke_result_t<G&>>>
    Tween Shake(G&& getter, S&& setter, float duration, Vector3 strength, int vibrato = 10,
                float randomness = 90, bool fadeOut = true) {
        return CreateShake(TweenValueTraits<T>::kType, WrapGetter<T>(std::forward<G>(getter)),
                           WrapSetter<T>(std::forward<S>(setter)), duration, strength, vibrato, randomness,
                           fadeOut, false, 0);
    }
    /// Punches the value towards `punch` and lets it spring back to its start: `vibrato` swings per
    /// second, `elasticity` (0..1) how far it swings past the start on the way back.
    template <class G, class S, class T = std::decay_t<std::invoke_result_t<G&>>>
    Tween Punch(G&& getter, S&& setter, Vector3 punch, float duration, int vibrato = 10,
                float elasticity = 1) {
        return CreateShake(TweenValueTraits<T>::kType, WrapGetter<T>(std::forward<G>(getter)),
                           WrapSetter<T>(std::forward<S>(setter)), duration, punch, vibrato, 0, true, true,
                           elasticity);
    }

    /// Moves a position from where it is when the tween starts through `waypoints` at constant speed.
    /// Linear paths are straight segments; CatmullRom paths are curves sampled `resolution` times per
    /// segment. Relative waypoints count from the start position.
    template <class G, class S>
    Tween Path(G&& getter, S&& setter, std::span<const Vector3> waypoints, float duration,
               PathType type = PathType::Linear, int resolution = 10) {
        return CreatePath(WrapGetter<Vector3>(std::forward<G>(getter)),
                          WrapSetter<Vector3>(std::forward<S>(setter)), waypoints, duration, type,
                          resolution);
    }

    /// An empty sequence; its default ease is Linear whatever the default ease is.
    Sequence NewSequence();
    /// Runs `action` after `seconds` (as the completion of a tween that can be killed).
    Tween DelayedCall(float seconds, std::function<void()> action, bool realTime = false);

    /// Every operation by target matches a tween's target or its id, never a null pointer; it returns how
    /// many top-level tweens it touched. Kill also removes matching tweens inside sequences.
    int Kill(const void* targetOrId, bool complete = false);
    int Complete(const void* targetOrId);
    int Rewind(const void* targetOrId, bool includeDelay = true);
    int Pause(const void* targetOrId);
    int Play(const void* targetOrId);
    bool IsTweening(const void* targetOrId) const;
    void KillAll(bool complete = false);
    /// Tweens alive and not inside a sequence (sequences count once).
    int ActiveCount() const;
    int PlayingCount() const;
    /// Pool slots ever made; steady-state reuse keeps it flat.
    int PoolSize() const { return static_cast<int>(slotCount_); }

private:
    /// Runs f(slot index) for every live top-level tween of the target or id; returns how many.
    template <class F>
    int ForEachTopLevel(const void* targetOrId, F&& f);
    /// The slots that have (or had, until recycled) the key as target or id, in the order they got it.
    std::vector<uint32_t> SlotsOf(const void* key) const;
    void Index(uint32_t index, const void* key);
    void Unindex(uint32_t index, const void* key);
    void SetKeys(uint32_t index, const void* target, const void* id);
    friend class TweenRef;
    friend class Tween;
    friend class Sequence;
    using Slot = tween_detail::TweenSlot;

    template <class T, class G>
    static std::function<void(float*)> WrapGetter(G&& g) {
        return [g = std::forward<G>(g)](float* out) mutable { TweenValueTraits<T>::Pack(g(), out); };
    }
    template <class T, class S>
    static std::function<void(const float*)> WrapSetter(S&& s) {
        return [s = std::forward<S>(s)](const float* v) mutable { s(TweenValueTraits<T>::Unpack(v)); };
    }

    Tween CreateValue(TweenValueType type, std::function<void(float*)> getter,
                      std::function<void(const float*)> setter, const float* end, float duration);
    Tween CreateShake(TweenValueType type, std::function<void(float*)> getter,
                      std::function<void(const float*)> setter, float duration, Vector3 strength, int vibrato,
                      float randomness, bool fadeOut, bool punch, float elasticity);
    Tween CreatePath(std::function<void(float*)> getter, std::function<void(const float*)> setter,
                     std::span<const Vector3> waypoints, float duration, PathType type, int resolution);

    uint32_t Allocate(tween_detail::Kind kind, float duration);
    Slot& At(uint32_t index) const;
    /// The slot when the handle still names a live tween.
    Slot* Find(uint32_t index, uint32_t generation) const;
    bool Alive(uint32_t index, uint32_t generation) const { return Find(index, generation) != nullptr; }

    void Advance(uint32_t index, Slot& s, float dt);
    /// Moves to `total` seconds since the tween began (delay included); false when the tween died.
    bool MoveTo(uint32_t index, double total, bool fire);
    void Resolve(Slot& s);
    void Apply(uint32_t index, Slot& s, bool fire);
    void WriteValue(Slot& s, float e);
    void WriteShake(Slot& s, float e);
    void WritePath(Slot& s, float e);
    void DriveSequence(uint32_t index, Slot& s, float time, bool fire);
    void Invoke(const std::function<void()>& fn);
    void KillSlot(uint32_t index, bool runOnKill);
    void CompleteSlot(uint32_t index);
    void RewindSlot(uint32_t index, bool includeDelay);
    void Compact();
    bool Matches(const Slot& s, const void* key) const;

    // Sequence building.
    void AddToSequence(uint32_t seq, uint32_t seqGen, const TweenRef& tween, float atTime, bool join);
    void AddSequenceCallback(uint32_t seq, uint32_t seqGen, float atTime, std::function<void()> fn);
    void AddSequenceInterval(uint32_t seq, uint32_t seqGen, float seconds, bool prepend);

    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;

    // Chunks keep slot addresses stable while callbacks create tweens during an update.
    std::vector<std::unique_ptr<Slot[]>> chunks_;
    uint32_t slotCount_ = 0;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;  // creation order; compacted after each update
    std::vector<uint32_t> dead_;    // killed, recycled at the next compaction
    // Target and id to slots, so that operations by target cost what the target has.
    std::unordered_map<const void*, std::vector<uint32_t>> byKey_;
    Ease defaultEase_ = Ease::OutQuad;
    bool updating_ = false;
    bool compactDue_ = false;
    int callbackDepth_ = 0;
};

}  // namespace engine
