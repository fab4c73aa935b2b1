// The tween manager's stepping: advancing each playing tween, its loops and callbacks, and writing the
// eased value through the tween's setter. The slots themselves and their indexes are in tween_manager.cpp.
#include <algorithm>
#include <cmath>

#include "engine/tween/tween_manager.h"
#include "engine/tween/tween_shapes.h"
#include "engine/tween/tween_slot.h"

namespace engine {

using namespace tween_detail;

namespace {

// Beyond this many loops crossed in one step, the loops in between are skipped without callbacks.
constexpr int kMaxLoopsPerStep = 64;

// Written component by component with no rounding and no loop offset.
bool IsPlainValue(const TweenSlot& s) {
    // Int needs rounding, Quaternion a spherical interpolation and Alpha a fresh read of the
    // colour, so those types go through WriteValue.
    if (s.kind != Kind::Value || s.loopType == LoopType::Incremental) return false;
    return s.type == TweenValueType::Float || s.type == TweenValueType::Vector2 ||
           s.type == TweenValueType::Vector3 || s.type == TweenValueType::Color;
}

}  // namespace

void TweenManager::Update(float gameDeltaTime, float realDeltaTime) {
    assert(!updating_ && "TweenManager::Update called from inside a tween callback");
    updating_ = true;
    // Tweens created by callbacks during this update are appended and wait for the next one.
    const size_t n = active_.size();
    // Walks by position rather than by iterator, since a callback that creates a tween can
    // reallocate active_.
    for (size_t k = 0; k < n; ++k) {
        uint32_t i = active_[k];
        Slot& s = At(i);
        // Tweens killed earlier in this pass are still listed, so the state is tested. Sequence
        // children are skipped because their parent moves them through DriveSequence.
        if (s.state != State::Alive || s.Has(kPaused | kInSequence)) continue;
        float dt = s.Has(kRealTime) ? realDeltaTime : gameDeltaTime;
        Advance(i, s, dt);
    }
    // Compaction waits until the loop has stopped walking active_.
    updating_ = false;
    Compact();
}

// Steps one tween by dt. A tween that stays inside its current loop is handled here; one still in
// its delay, not yet resolved, or reaching a loop's end goes to MoveTo, which handles the
// crossings.
void TweenManager::Advance(uint32_t index, Slot& s, float dt) {
    if (s.Has(kInPlay)) {
        if (dt <= 0) return;
        float p = s.position + dt;
        if (p < s.duration) {
            // The common case: inside a loop, nothing to cross.
            if (!s.Has(kHasLink | kHasOnUpdate | kSnapping) && IsPlainValue(s)) {
                s.position = p;
                float raw = p / s.duration;
                if (s.loopType == LoopType::Yoyo && (s.loopIndex & 1)) raw = 1 - raw;
                const float e = ease::Evaluate(s.ease, raw, s.easeOvershoot, s.easePeriod);
                float out[4];
                for (int k = 0; k < 4; ++k) out[k] = s.start[k] + (s.end[k] - s.start[k]) * e;
                // The setter comes last because it may kill the tween; nothing reads the slot
                // afterwards.
                s.setter(out);
                return;
            }
            // The link is asked before anything is written, so the setter is not called once the
            // link has returned false.
            if (s.Has(kHasLink) && !s.extra->link()) return KillSlot(index, false);
            s.position = p;
            Apply(index, s, true);
            if (s.Has(kHasOnUpdate) && s.state == State::Alive) Invoke(s.extra->onUpdate);
            return;
        }
    }
    MoveTo(index, s.Total() + dt, true);
}

// callbackDepth_ stays above zero while a callback runs, nested ones included. Setters, getters
// and links are called directly and do not count.
void TweenManager::Invoke(const std::function<void()>& fn) {
    if (!fn) return;
    ++callbackDepth_;
    fn();
    --callbackDepth_;
}

// Places the tween at an absolute time, forwards or backwards, and derives loop and position from
// it. With `fire` false, values are still written, but no callbacks of the tween run and it does
// not complete. Each call out to user code may kill the tween, so alive() is tested after it; the
// generation is compared too, as the slot may have been recycled for another tween.
bool TweenManager::MoveTo(uint32_t index, double total, bool fire) {
    Slot& s = At(index);  // chunked storage: the reference survives tweens created by callbacks
    const uint32_t gen = s.generation;
    auto alive = [&] { return s.generation == gen && s.state == State::Alive; };
    if (s.Has(kHasLink) && !s.extra->link()) {
        KillSlot(index, false);
        return false;
    }
    const double full = s.FullDuration();
    const double from = s.Total();
    total = std::clamp(total, 0.0, s.delay + full);

    if (total < s.delay) {
        s.delayElapsed = static_cast<float>(total);
        if (s.Has(kInPlay)) {
            // Back before the start: show the start value again.
            s.loopIndex = 0;
            s.position = 0;
            Apply(index, s, false);
            // Cleared only after Apply has shown the start value. kResolved and kStartFired stay
            // set, so crossing the delay again neither reads the start value anew nor repeats
            // onStart.
            s.Set(kInPlay | kCompleted, false);
        }
        return alive();
    }
    s.delayElapsed = s.delay;
    // Resolving precedes onStart, so a change that callback makes to the value does not alter the
    // start value.
    if (!s.Has(kResolved)) Resolve(s);
    s.Set(kInPlay, true);
    if (fire && !s.Has(kStartFired)) {
        s.Set(kStartFired, true);
        if (s.extra && s.extra->onStart) {
            Invoke(s.extra->onStart);
            if (!alive()) return false;
        }
    }

    const double local = total - s.delay;
    int loop = 0;
    double pos = 0;
    bool complete = false;
    // Without a duration there is nothing to divide by: the tween is complete as soon as its delay
    // is over, and Apply uses progress 1.
    if (s.duration <= 0) {
        loop = std::max(0, s.loops - 1);
        complete = true;
    } else {
        // With delay 1, duration 2 and total 5.5, local is 4.5 and l is 2. Three loops give loop 2
        // at position 0.5; two loops give loop 1 at position 2, complete.
        double l = std::floor(local / s.duration);
        if (s.loops >= 0 && l >= s.loops) {
            loop = s.loops - 1;
            pos = s.duration;
            complete = true;
        } else {
            // The cap keeps the conversion to int in range for endless tweens.
            loop = static_cast<int>(std::min(l, 2e9));
            pos = local - l * s.duration;
        }
    }

    if (total >= from && loop > s.loopIndex) {
        // Finish every loop passed over, so that each ends on its end value and reports its step.
        if (loop - s.loopIndex > kMaxLoopsPerStep) s.loopIndex = loop - kMaxLoopsPerStep;
        while (s.loopIndex < loop) {
            s.position = s.duration;
            Apply(index, s, fire);
            if (!alive()) return false;
            ++s.loopIndex;
            if (fire && s.extra && s.extra->onStepComplete) {
                Invoke(s.extra->onStepComplete);
                if (!alive()) return false;
            }
        }
    }
    s.loopIndex = loop;
    s.position = static_cast<float>(pos);
    // Moving back from the end lets a sequence child complete, and report it, again later.
    if (!complete) s.Set(kCompleted, false);
    if (complete && s.Has(kCompleted)) return true;  // a sequence child already at its end
    Apply(index, s, fire);
    if (!alive()) return false;
    if (fire && s.Has(kHasOnUpdate)) {
        Invoke(s.extra->onUpdate);
        if (!alive()) return false;
    }
    // A silent move to the end leaves kCompleted unset, so a later firing move can still complete
    // the tween.
    if (!complete || !fire) return true;

    s.Set(kCompleted, true);
    // The final loop is reported here, because the loop above stops short of it.
    if (s.extra && s.extra->onStepComplete) {
        Invoke(s.extra->onStepComplete);
        if (!alive()) return false;
    }
    if (s.extra && s.extra->onComplete) {
        Invoke(s.extra->onComplete);
        if (!alive()) return false;
    }
    // A sequence child stays alive at its end so that its parent can rewind or replay it.
    if (s.parent == kNone) {
        KillSlot(index, true);
        return false;
    }
    return true;
}

// Reads the start value and turns a relative end into an absolute one in place: start 5 and end 3
// become end 8. It must run once per start, since a second pass would add the start again; MoveTo
// guards this with kResolved.
void TweenManager::Resolve(Slot& s) {
    s.Set(kResolved, true);
    if (s.kind == Kind::Sequence || s.kind == Kind::Call) return;
    float cur[4] = {};
    s.extra->getter(cur);
    // The getter packs a whole colour, but an alpha tween keeps its single value in component 0,
    // as ToAlpha does with the end.
    if (s.type == TweenValueType::Alpha) cur[0] = cur[3];
    const int n = s.type == TweenValueType::Alpha ? 1 : TweenValueSize(s.type);
    std::copy(cur, cur + 4, s.start);
    if (s.kind == Kind::Value && s.Has(kRelative)) {
        if (s.type == TweenValueType::Quaternion) {
            Quaternion q =
                TweenValueTraits<Quaternion>::Unpack(s.start) * TweenValueTraits<Quaternion>::Unpack(s.end);
            TweenValueTraits<Quaternion>::Pack(q, s.end);
        } else {
            for (int k = 0; k < n; ++k) s.end[k] += s.start[k];
        }
    }
    if (s.kind == Kind::Path) {
        Vector3 origin = TweenValueTraits<Vector3>::Unpack(s.start);
        BuildPath(*s.extra, origin, s.Has(kRelative));
    }
}

void TweenManager::Apply(uint32_t index, Slot& s, bool fire) {
    float raw = s.duration > 0 ? s.position / s.duration : 1.0f;
    // Odd Yoyo loops mirror the progress before easing, so the way back retraces the way out: 0.25
    // becomes 0.75.
    if (s.loopType == LoopType::Yoyo && (s.loopIndex & 1)) raw = 1 - raw;
    const float e = ease::Evaluate(s.ease, raw, s.easeOvershoot, s.easePeriod);
    switch (s.kind) {
        case Kind::Value:
            return WriteValue(s, e);
        case Kind::Shake:
            return WriteShake(s, e);
        case Kind::Path:
            return WritePath(s, e);
        case Kind::Sequence:
            // A sequence's ease bends its time, so its children run faster or slower with it.
            return DriveSequence(index, s, e * s.duration, fire);
        case Kind::Call:
            return;
    }
}

void TweenManager::WriteValue(Slot& s, float e) {
    float out[4];
    if (s.type == TweenValueType::Quaternion) {
        Quaternion q = e >= 1 ? TweenValueTraits<Quaternion>::Unpack(s.end)
                              : Quaternion::SlerpUnclamped(TweenValueTraits<Quaternion>::Unpack(s.start),
                                                           TweenValueTraits<Quaternion>::Unpack(s.end), e);
        TweenValueTraits<Quaternion>::Pack(q, out);
        s.setter(out);
        return;
    }
    const bool alpha = s.type == TweenValueType::Alpha;
    const int n = alpha ? 1 : TweenValueSize(s.type);
    const float loops = s.loopType == LoopType::Incremental ? static_cast<float>(s.loopIndex) : 0.0f;
    for (int k = 0; k < n; ++k) {
        float d = s.end[k] - s.start[k];
        // Exact at the end points, so a finished tween lands on exactly its end value.
        float v = e == 1 ? s.end[k] : e == 0 ? s.start[k] : s.start[k] + d * e;
        // Incremental loops shift the value by the whole distance per finished loop: from 0 to 10,
        // loop index 2 at e = 0.5 gives 5 + 20 = 25. Rounding follows the shift.
        if (loops != 0) v += d * loops;
        if (s.Has(kSnapping) || s.type == TweenValueType::Int) v = std::round(v);
        out[k] = v;
    }
    if (alpha) {
        // The getter overwrites all of `out`, so the new alpha is set aside first and then put in
        // the fourth channel.
        float v = out[0];
        s.extra->getter(out);
        out[3] = v;
    }
    s.setter(out);
}

// The offset is zero at both ends, which brings the value back to the start read by Resolve.
void TweenManager::WriteShake(Slot& s, float e) {
    const std::vector<Vector3>& pts = s.extra->points;
    Vector3 offset = ShakeOffsetAt(pts, e);
    float out[4];
    std::copy(s.start, s.start + 4, out);
    if (s.type == TweenValueType::Quaternion) {
        Quaternion q = TweenValueTraits<Quaternion>::Unpack(s.start) * Quaternion::Euler(offset);
        TweenValueTraits<Quaternion>::Pack(q, out);
    } else {
        const float o[3] = {offset.x, offset.y, offset.z};
        // An offset has three components; those beyond keep the start value copied above.
        const int n = std::min(3, TweenValueSize(s.type));
        for (int k = 0; k < n; ++k) {
            out[k] = s.start[k] + o[k];
            if (s.Has(kSnapping) || s.type == TweenValueType::Int) out[k] = std::round(out[k]);
        }
    }
    s.setter(out);
}

void TweenManager::WritePath(Slot& s, float e) {
    Vector3 dir;
    Vector3 p = PathPointAt(*s.extra, e, dir);
    if (s.Has(kSnapping)) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    float out[4] = {p.x, p.y, p.z, 0};
    s.setter(out);
    if (s.extra->onPathDirection && dir.SqrMagnitude() > 0) s.extra->onPathDirection(dir);
}

// Moves the children and runs the callbacks lying between the last driven time and `time`. Going
// backwards, children move silently and callbacks are not run.
void TweenManager::DriveSequence(uint32_t index, Slot& s, float time, bool fire) {
    TweenExtra& x = *s.extra;
    const uint32_t gen = s.generation;
    auto alive = [&] { return s.generation == gen && s.state == State::Alive; };
    time = std::clamp(time, 0.0f, s.duration);
    if (s.loopIndex != x.sequenceLoop) {
        const bool restart = s.loopType != LoopType::Yoyo && x.sequenceTime >= 0;
        // Recorded before the recursive call, which would otherwise see a loop change again and
        // recurse without end. Yoyo needs no restart, since its next loop begins where this one
        // ended.
        x.sequenceLoop = s.loopIndex;
        if (restart) {
            // A new loop starts over: put every child back to its start, last first.
            DriveSequence(index, s, 0, false);
            if (!alive()) return;
            x.sequenceTime = -1;
        }
    }
    const float from = x.sequenceTime;
    x.sequenceTime = time;
    if (time >= from) {
        for (size_t k = 0; k < x.entries.size(); ++k) {
            SequenceEntry& en = x.entries[k];
            if (en.index == kNone) {
                // The range leaves out `from` and includes `time`, so a callback at 2 runs in the
                // step from 1 to 2 and not in the next one. The initial -1 lets a callback at 0
                // run.
                if (fire && from < en.start && en.start <= time) {
                    Invoke(en.callback);
                    if (!alive()) return;
                }
                continue;
            }
            if (time < en.start) continue;
            Slot* c = Find(en.index, en.generation);
            if (!c) continue;
            double local = static_cast<double>(time) - en.start;
            // A finished child is not written again while the sequence plays on, so it does not
            // overwrite later children that drive the same value.
            if (c->Has(kCompleted) && local >= c->delay + c->FullDuration()) continue;
            MoveTo(en.index, local, fire);
            if (!alive()) return;
        }
    } else {
        // Last to first, so that when several children drive one value, the earliest child's write
        // is the one that stays.
        for (size_t k = x.entries.size(); k-- > 0;) {
            SequenceEntry& en = x.entries[k];
            if (en.index == kNone) continue;
            Slot* c = Find(en.index, en.generation);
            // A child that never began is left alone; moving it would read its start value too
            // early.
            if (!c || (c->Total() <= 0 && !c->Has(kInPlay))) continue;
            MoveTo(en.index, std::max(0.0, static_cast<double>(time) - en.start), false);
            if (!alive()) return;
        }
        if (time <= 0) x.sequenceTime = -1;  // callbacks at time 0 run again when played forward
    }
}

}  // namespace engine
