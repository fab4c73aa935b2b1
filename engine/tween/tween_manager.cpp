#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_shapes.h"
#include "engine/tween/tween_slot.h"

namespace engine {

using namespace tween_detail;

namespace {

TweenManager* gCurrent = nullptr;

// Beyond this many loops crossed in one step, the loops in between are skipped without callbacks.
constexpr int kMaxLoopsPerStep = 64;

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Quaternion::Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa, wb;
    if (d > 0.9995f) {
        wa = 1 - t, wb = t;
    } else {
        float theta = std::acos(std::min(d, 1.0f));
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

// Written component by component with no rounding and no loop offset.
bool IsPlainValue(const TweenSlot& s) {
    if (s.kind != Kind::Value || s.loopType == LoopType::Incremental) return false;
    return s.type == TweenValueType::Float || s.type == TweenValueType::Vector2 ||
           s.type == TweenValueType::Vector3 || s.type == TweenValueType::Color;
}

}  // namespace

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
    if (gCurrent == this) gCurrent = nullptr;
}

TweenManager& TweenManager::Current() {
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

TweenManager::Slot& TweenManager::At(uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
}

TweenManager::Slot* TweenManager::Find(uint32_t index, uint32_t generation) const {
    if (index >= slotCount_) return nullptr;
    Slot& s = At(index);
    return s.generation == generation && s.state == State::Alive ? &s : nullptr;
}

uint32_t TweenManager::Allocate(Kind kind, float duration) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        if ((slotCount_ & (kChunkSize - 1)) == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
        index = slotCount_++;
    }
    Slot& s = At(index);
    s.state = State::Alive;
    s.kind = kind;
    s.ease = kind == Kind::Sequence || kind == Kind::Call ? Ease::Linear : defaultEase_;
    s.duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    active_.push_back(index);
    return index;
}

void TweenManager::Compact() {
    if (callbackDepth_ > 0 || !compactDue_) return;
    compactDue_ = false;
    std::erase_if(active_, [this](uint32_t i) {
        const Slot& s = At(i);
        return s.state != State::Alive || s.Has(kInSequence);
    });
    for (uint32_t i : dead_) {
        Slot& s = At(i);
        SetKeys(i, nullptr, nullptr);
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
    s.ease = Ease::Linear;
    s.setter = std::move(setter);
    TweenExtra& x = s.Extra();
    x.getter = std::move(getter);
    int dims = type == TweenValueType::Float ? 1 : type == TweenValueType::Vector2 ? 2 : 3;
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
    x.points.assign(waypoints.begin(), waypoints.end());
    x.pathType = type;
    x.resolution = std::max(1, resolution);
    return Tween(this, i, s.generation);
}

Sequence TweenManager::NewSequence() {
    uint32_t i = Allocate(Kind::Sequence, 0);
    Slot& s = At(i);
    s.Extra();
    return Sequence(this, i, s.generation);
}

Tween TweenManager::DelayedCall(float seconds, std::function<void()> action, bool realTime) {
    uint32_t i = Allocate(Kind::Call, seconds);
    Slot& s = At(i);
    s.Set(kRealTime, realTime);
    s.Extra().onComplete = std::move(action);
    return Tween(this, i, s.generation);
}

// ---- Update ----

void TweenManager::Update(float gameDeltaTime, float realDeltaTime) {
    assert(!updating_ && "TweenManager::Update called from inside a tween callback");
    updating_ = true;
    // Tweens created by callbacks during this update are appended and wait for the next one.
    const size_t n = active_.size();
    for (size_t k = 0; k < n; ++k) {
        uint32_t i = active_[k];
        Slot& s = At(i);
        if (s.state != State::Alive || s.Has(kPaused | kInSequence)) continue;
        float dt = s.Has(kRealTime) ? realDeltaTime : gameDeltaTime;
        Advance(i, s, dt);
    }
    updating_ = false;
    Compact();
}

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
                s.setter(out);
                return;
            }
            if (s.Has(kHasLink) && !s.extra->link()) return KillSlot(index, false);
            s.position = p;
            Apply(index, s, true);
            if (s.Has(kHasOnUpdate) && s.state == State::Alive) Invoke(s.extra->onUpdate);
            return;
        }
    }
    MoveTo(index, s.Total() + dt, true);
}

void TweenManager::Invoke(const std::function<void()>& fn) {
    if (!fn) return;
    ++callbackDepth_;
    fn();
    --callbackDepth_;
}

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
            s.Set(kInPlay | kCompleted, false);
        }
        return alive();
    }
    s.delayElapsed = s.delay;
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
    if (s.duration <= 0) {
        loop = std::max(0, s.loops - 1);
        complete = true;
    } else {
        double l = std::floor(local / s.duration);
        if (s.loops >= 0 && l >= s.loops) {
            loop = s.loops - 1;
            pos = s.duration;
            complete = true;
        } else {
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
    if (!complete) s.Set(kCompleted, false);
    if (complete && s.Has(kCompleted)) return true;  // a sequence child already at its end
    Apply(index, s, fire);
    if (!alive()) return false;
    if (fire && s.Has(kHasOnUpdate)) {
        Invoke(s.extra->onUpdate);
        if (!alive()) return false;
    }
    if (!complete || !fire) return true;

    s.Set(kCompleted, true);
    if (s.extra && s.extra->onStepComplete) {
        Invoke(s.extra->onStepComplete);
        if (!alive()) return false;
    }
    if (s.extra && s.extra->onComplete) {
        Invoke(s.extra->onComplete);
        if (!alive()) return false;
    }
    if (s.parent == kNone) {
        KillSlot(index, true);
        return false;
    }
    return true;
}

void TweenManager::Resolve(Slot& s) {
    s.Set(kResolved, true);
    if (s.kind == Kind::Sequence || s.kind == Kind::Call) return;
    float cur[4] = {};
    s.extra->getter(cur);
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
            return DriveSequence(index, s, e * s.duration, fire);
        case Kind::Call:
            return;
    }
}

void TweenManager::WriteValue(Slot& s, float e) {
    float out[4];
    if (s.type == TweenValueType::Quaternion) {
        Quaternion q = e >= 1 ? TweenValueTraits<Quaternion>::Unpack(s.end)
                              : SlerpUnclamped(TweenValueTraits<Quaternion>::Unpack(s.start),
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
        if (loops != 0) v += d * loops;
        if (s.Has(kSnapping) || s.type == TweenValueType::Int) v = std::round(v);
        out[k] = v;
    }
    if (alpha) {
        float v = out[0];
        s.extra->getter(out);
        out[3] = v;
    }
    s.setter(out);
}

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

void TweenManager::DriveSequence(uint32_t index, Slot& s, float time, bool fire) {
    TweenExtra& x = *s.extra;
    const uint32_t gen = s.generation;
    auto alive = [&] { return s.generation == gen && s.state == State::Alive; };
    time = std::clamp(time, 0.0f, s.duration);
    if (s.loopIndex != x.sequenceLoop) {
        const bool restart = s.loopType != LoopType::Yoyo && x.sequenceTime >= 0;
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
            if (c->Has(kCompleted) && local >= c->delay + c->FullDuration()) continue;
            MoveTo(en.index, local, fire);
            if (!alive()) return;
        }
    } else {
        for (size_t k = x.entries.size(); k-- > 0;) {
            SequenceEntry& en = x.entries[k];
            if (en.index == kNone) continue;
            Slot* c = Find(en.index, en.generation);
            if (!c || (c->Total() <= 0 && !c->Has(kInPlay))) continue;
            MoveTo(en.index, std::max(0.0, static_cast<double>(time) - en.start), false);
            if (!alive()) return;
        }
        if (time <= 0) x.sequenceTime = -1;  // callbacks at time 0 run again when played forward
    }
}

// ---- Kill, complete, rewind ----

void TweenManager::KillSlot(uint32_t index, bool runOnKill) {
    Slot& s = At(index);
    if (s.state != State::Alive) return;
    s.state = State::Dead;
    ++s.generation;
    dead_.push_back(index);
    compactDue_ = true;
    if (s.kind == Kind::Sequence) {
        for (SequenceEntry& en : s.extra->entries)
            if (en.index != kNone && Find(en.index, en.generation)) KillSlot(en.index, runOnKill);
    }
    // The callbacks stay in the slot until compaction, so a tween may kill itself from its own callback.
    if (runOnKill && s.extra && s.extra->onKill) Invoke(s.extra->onKill);
}

void TweenManager::CompleteSlot(uint32_t index) {
    Slot& s = At(index);
    if (s.loops < 0) s.loops = s.loopIndex + 1;
    MoveTo(index, s.delay + s.FullDuration(), true);
}

void TweenManager::RewindSlot(uint32_t index, bool includeDelay) {
    Slot& s = At(index);
    MoveTo(index, includeDelay ? 0.0 : s.delay, false);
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
        if (!Matches(At(i), targetOrId) || At(i).parent != kNone) continue;
        ++count;
        f(i);
    }
    return count;
}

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
