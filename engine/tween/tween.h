#pragma once
// Handles to tweens. A handle is an (index, generation) pair into its manager's pool: it stays safe to use
// after the tween has completed or been killed (every operation then does nothing, IsActive() is false),
// and a recycled slot is never mistaken for the tween that used to live there. A handle must not outlive
// its manager.
#include <cassert>
#include <cstdint>
#include <functional>

#include "engine/tween/ease.h"
#include "engine/tween/tween_value.h"

namespace engine {

class TweenManager;

enum class LoopType : uint8_t {
    Restart,      // every loop runs from the start value to the end value
    Yoyo,         // every other loop runs backwards
    Incremental,  // every loop continues from where the previous one ended
};

enum class PathType : uint8_t { Linear, CatmullRom };

/// What every handle can do; fluent setters and callbacks are in TweenSettings.
class TweenRef {
public:
    TweenRef() = default;

    /// False for an empty handle, and once the tween has completed or been killed.
    bool IsActive() const;
    /// Active and not paused.
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    void Pause();
    void Play();
    /// Back to the start (before the delay when includeDelay) and playing again.
    void Restart(bool includeDelay = true);
    /// Back to the start value (before the delay when includeDelay), paused; no callback runs.
    void Rewind(bool includeDelay = true);
    /// Jumps to the end value and runs the completion callbacks; an endless tween ends with its current loop.
    void Complete();
    /// Removes the tween; with complete it is completed first. Stopping does not run OnComplete.
    void Kill(bool complete = false);
    /// Moves to `time` seconds after the delay (loops included) without running callbacks.
    void Goto(float time, bool andPlay = false);

    /// Seconds played after the delay: over all loops, or within the current loop.
    float Elapsed(bool includeLoops = true) const;
    /// Length of one loop, or of all loops (infinity for endless loops); the delay is not included.
    float Duration(bool includeLoops = true) const;
    float Delay() const;
    int Loops() const;
    int CompletedLoops() const;
    const void* Target() const;
    const void* Id() const;

    bool operator==(const TweenRef& o) const {
        return manager_ == o.manager_ && index_ == o.index_ && generation_ == o.generation_;
    }

protected:
    friend class TweenManager;
    TweenRef(TweenManager* m, uint32_t index, uint32_t generation)
        : manager_(m), index_(index), generation_(generation) {}

    void DoSetEase(Ease ease, float overshoot, float period);
    void DoSetDelay(float seconds);
    void DoSetLoops(int loops, LoopType type);
    void DoSetRealTime(bool on);
    void DoSetRelative(bool on);
    void DoSetSnapping(bool on);
    void DoSetTarget(const void* target);
    void DoSetId(const void* id);
    void DoSetLink(std::function<bool()> isAlive);
    void DoFrom(const float* value, TweenValueType type);
    enum class Callback : uint8_t { Start, Update, StepComplete, Complete, Kill };
    void DoSetCallback(Callback which, std::function<void()> fn);
    void DoSetPathDirection(std::function<void(Vector3)> fn);

    TweenManager* manager_ = nullptr;
    uint32_t index_ = 0, generation_ = 0;
};

template <class Self>
class TweenSettings : public TweenRef {
public:
    TweenSettings() = default;

    /// For Back, `overshoot` is its overshoot; for Elastic, its amplitude, with `period` its period.
    Self& SetEase(Ease ease, float overshoot = 0, float period = 0) {
        return DoSetEase(ease, overshoot, period), self();
    }
    /// Seconds to wait before the first loop; not repeated by loops. Set before the tween starts.
    Self& SetDelay(float seconds) { return DoSetDelay(seconds), self(); }
    /// Number of loops (1 plays once, -1 forever).
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) { return DoSetLoops(loops, type), self(); }
    /// Real time instead of scaled game time: the tween runs on while the time scale is 0.
    Self& SetRealTime(bool on = true) { return DoSetRealTime(on), self(); }
    /// The end value counts from the start value (for rotations: the end is applied after the start).
    Self& SetRelative(bool on = true) { return DoSetRelative(on), self(); }
    /// Every written component is rounded to a whole number.
    Self& SetSnapping(bool on = true) { return DoSetSnapping(on), self(); }
    /// The object the tween animates; Kill, Complete and Rewind by target find it.
    Self& SetTarget(const void* target) { return DoSetTarget(target), self(); }
    /// A second identity the by-target operations also match.
    Self& SetId(const void* id) { return DoSetId(id), self(); }
    /// Checked before every write; once it returns false the tween is killed without running any callback.
    Self& SetLink(std::function<bool()> isAlive) { return DoSetLink(std::move(isAlive)), self(); }

    Self& OnStart(std::function<void()> fn) { return DoSetCallback(Callback::Start, std::move(fn)), self(); }
    Self& OnUpdate(std::function<void()> fn) {
        return DoSetCallback(Callback::Update, std::move(fn)), self();
    }
    /// After every loop, the last one included.
    Self& OnStepComplete(std::function<void()> fn) {
        return DoSetCallback(Callback::StepComplete, std::move(fn)), self();
    }
    Self& OnComplete(std::function<void()> fn) {
        return DoSetCallback(Callback::Complete, std::move(fn)), self();
    }
    /// When the tween goes away: killed, or completed. Not when its link reported its object dead.
    Self& OnKill(std::function<void()> fn) { return DoSetCallback(Callback::Kill, std::move(fn)), self(); }

protected:
    TweenSettings(TweenManager* m, uint32_t index, uint32_t generation) : TweenRef(m, index, generation) {}
    Self& self() { return static_cast<Self&>(*this); }
};

/// A tween of a value, a shake, a path, or a delayed call.
class Tween : public TweenSettings<Tween> {
public:
    Tween() = default;

    /// Turns the tween around: it runs from its end value (made relative to the current value when
    /// relative) to the current value, and jumps to that end value now. Call after SetRelative.
    Tween& From();
    /// Runs from `start` instead of the value found when it starts, and jumps there now.
    template <class T>
    Tween& From(T start) {
        float v[4] = {};
        TweenValueTraits<T>::Pack(start, v);
        DoFrom(v, TweenValueTraits<T>::kType);
        return *this;
    }
    /// A path tween calls this with its direction of travel after every move.
    Tween& OnPathDirection(std::function<void(Vector3)> fn) {
        return DoSetPathDirection(std::move(fn)), *this;
    }

private:
    friend class TweenManager;
    friend class Sequence;
    Tween(TweenManager* m, uint32_t index, uint32_t generation) : TweenSettings(m, index, generation) {}
};

/// Tweens and callbacks placed on one timeline. The sequence drives them: they do not run on their own,
/// and their own real-time flag and pause state are ignored. Add tweens before the sequence starts and
/// after their own settings are made.
class Sequence : public TweenSettings<Sequence> {
public:
    Sequence() = default;
    operator Tween() const { return Tween(manager_, index_, generation_); }

    /// After everything added so far.
    Sequence& Append(const TweenRef& tween);
    /// At the same time as the last tween appended (or inserted).
    Sequence& Join(const TweenRef& tween);
    Sequence& Insert(float atTime, const TweenRef& tween);
    Sequence& AppendInterval(float seconds);
    /// Moves everything added so far later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atTime, std::function<void()> fn);

private:
    friend class TweenManager;
    Sequence(TweenManager* m, uint32_t index, uint32_t generation) : TweenSettings(m, index, generation) {}
};

}  // namespace engine
