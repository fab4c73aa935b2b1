/*
 * Resolves tween handles to their slots and carries out the operations on them, then builds
 * sequences on the manager's side. A handle call first looks up its index and generation. If the
 * tween is gone it does nothing or returns a neutral value; otherwise it edits the slot directly,
 * or asks the manager when time must move or the key index must follow. Sequence calls pass their
 * index and generation on to the manager, which checks them and places entries on one timeline.
 * Such changes are accepted only until the sequence has started.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tween_slot.h"

namespace engine {

using namespace tween_detail;

// Declares `sp` and `s` in the calling scope, so it can appear once per function and must come
// before any use of `s`. An empty argument gives the plain return that void functions need.
#define BUMPA_TWEEN_SLOT_OR(ret)                                         \
    Slot* sp = manager_ ? manager_->Find(index_, generation_) : nullptr; \
    if (!sp) return ret;                                                 \
    Slot& s = *sp

namespace {
using Slot = TweenSlot;

// Adding a tween to a sequence folds its delay and loops into the sequence's length, so a later
// change would leave that length wrong. The caller must return when this is true.
bool TimingLocked(const Slot& s, const char* what) {
    if (!s.Has(kInSequence)) return false;
    Log::Error(std::string("Tween: ") + what + " of a tween inside a sequence cannot change");
    return true;
}
}  // namespace

bool TweenRef::IsActive() const {
    return manager_ && manager_->Alive(index_, generation_);
}

bool TweenRef::IsPlaying() const {
    BUMPA_TWEEN_SLOT_OR(false);
    return !s.Has(kPaused);
}

void TweenRef::Pause() {
    BUMPA_TWEEN_SLOT_OR();
    s.Set(kPaused, true);
}

void TweenRef::Play() {
    BUMPA_TWEEN_SLOT_OR();
    s.Set(kPaused, false);
}

void TweenRef::Restart(bool includeDelay) {
    BUMPA_TWEEN_SLOT_OR();
    // A child's time belongs to its sequence, so only the sequence can be moved.
    if (s.parent != kNone) return;
    manager_->RewindSlot(index_, includeDelay);
    // Rewinding leaves the tween paused, hence the flag is cleared here. The slot is looked up
    // again because the move may have ended the tween.
    if (Slot* again = manager_->Find(index_, generation_)) again->Set(kPaused, false);
}

void TweenRef::Rewind(bool includeDelay) {
    BUMPA_TWEEN_SLOT_OR();
    if (s.parent != kNone) return;
    manager_->RewindSlot(index_, includeDelay);
}

void TweenRef::Complete() {
    BUMPA_TWEEN_SLOT_OR();
    if (s.parent != kNone) return;
    manager_->CompleteSlot(index_);
}

void TweenRef::Kill(bool complete) {
    BUMPA_TWEEN_SLOT_OR();
    // A child cannot be completed on its own; with `complete` set it is simply killed.
    if (complete && s.parent == kNone)
        manager_->CompleteSlot(index_);
    else
        manager_->KillSlot(index_, true);
}

void TweenRef::Goto(float time, bool andPlay) {
    BUMPA_TWEEN_SLOT_OR();
    if (s.parent != kNone) return;
    // The manager's time starts before the delay, so the delay is added: a delay of 0.5 and a time
    // of 2 move to 2.5. Negative times land on the end of the delay.
    manager_->MoveTo(index_, static_cast<double>(s.delay) + std::max(0.0f, time), false);
    if (andPlay) Play();
}

float TweenRef::Elapsed(bool includeLoops) const {
    BUMPA_TWEEN_SLOT_OR(0.0f);
    // With loops of 2 seconds, 0.5 seconds into the third loop gives 2 * 2 + 0.5 = 4.5, or 0.5
    // without loops.
    return includeLoops ? static_cast<float>(s.loopIndex) * s.duration + s.position : s.position;
}

float TweenRef::Duration(bool includeLoops) const {
    BUMPA_TWEEN_SLOT_OR(0.0f);
    return includeLoops ? static_cast<float>(s.FullDuration()) : s.duration;
}

float TweenRef::Delay() const {
    BUMPA_TWEEN_SLOT_OR(0.0f);
    return s.delay;
}

int TweenRef::Loops() const {
    BUMPA_TWEEN_SLOT_OR(0);
    return s.loops;
}

int TweenRef::CompletedLoops() const {
    BUMPA_TWEEN_SLOT_OR(0);
    return s.loopIndex;
}

const void* TweenRef::Target() const {
    BUMPA_TWEEN_SLOT_OR(nullptr);
    return s.target;
}

const void* TweenRef::Id() const {
    BUMPA_TWEEN_SLOT_OR(nullptr);
    return s.id;
}

void TweenRef::DoSetEase(Ease ease, float overshoot, float period) {
    BUMPA_TWEEN_SLOT_OR();
    // Unset is resolved now, so a later change of the manager's default does not reach this tween.
    s.ease = ease == Ease::Unset ? manager_->DefaultEase() : ease;
    s.easeOvershoot = overshoot;
    s.easePeriod = period;
}

void TweenRef::DoSetDelay(float seconds) {
    BUMPA_TWEEN_SLOT_OR();
    if (TimingLocked(s, "the delay")) return;
    // Negative, infinite and NaN delays all become no delay.
    s.delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
}

void TweenRef::DoSetLoops(int loops, LoopType type) {
    BUMPA_TWEEN_SLOT_OR();
    if (TimingLocked(s, "the loops")) return;
    // Any negative count means endless and is stored as -1; 0 becomes 1.
    s.loops = loops < 0 ? -1 : std::max(1, loops);
    s.loopType = type;
}

void TweenRef::DoSetRealTime(bool on) {
    BUMPA_TWEEN_SLOT_OR();
    s.Set(kRealTime, on);
}

void TweenRef::DoSetRelative(bool on) {
    BUMPA_TWEEN_SLOT_OR();
    s.Set(kRelative, on);
}

void TweenRef::DoSetSnapping(bool on) {
    BUMPA_TWEEN_SLOT_OR();
    s.Set(kSnapping, on);
}

void TweenRef::DoSetTarget(const void* target) {
    BUMPA_TWEEN_SLOT_OR();
    // Keys are changed through the manager so that its lookup by key stays in step with the slot.
    // The other key is passed back unchanged.
    manager_->SetKeys(index_, target, s.id);
}

void TweenRef::DoSetId(const void* id) {
    BUMPA_TWEEN_SLOT_OR();
    manager_->SetKeys(index_, s.target, id);
}

void TweenRef::DoSetLink(std::function<bool()> isAlive) {
    BUMPA_TWEEN_SLOT_OR();
    // The flag is taken before the move, which leaves `isAlive` unspecified. An empty function
    // removes the link.
    s.Set(kHasLink, static_cast<bool>(isAlive));
    s.Extra().link = std::move(isAlive);
}

void TweenRef::DoSetCallback(Callback which, std::function<void()> fn) {
    BUMPA_TWEEN_SLOT_OR();
    TweenExtra& x = s.Extra();
    switch (which) {
        case Callback::Start:
            x.onStart = std::move(fn);
            break;
        case Callback::Update:
            s.Set(kHasOnUpdate, static_cast<bool>(fn));
            x.onUpdate = std::move(fn);
            break;
        case Callback::StepComplete:
            x.onStepComplete = std::move(fn);
            break;
        case Callback::Complete:
            x.onComplete = std::move(fn);
            break;
        case Callback::Kill:
            x.onKill = std::move(fn);
            break;
    }
}

void TweenRef::DoSetPathDirection(std::function<void(Vector3)> fn) {
    BUMPA_TWEEN_SLOT_OR();
    s.Extra().onPathDirection = std::move(fn);
}

void TweenRef::DoFrom(const float* value, TweenValueType type) {
    BUMPA_TWEEN_SLOT_OR();
    // An alpha tween keeps its value in component 0, just as a float does, so a float start fits
    // it.
    const bool fits = s.type == type || (s.type == TweenValueType::Alpha && type == TweenValueType::Float);
    assert(s.kind == Kind::Value && fits && "From(value) needs a value tween of the same type");
    // Repeats the assert's test for builds without asserts, and leaves a tween that is already in
    // play alone.
    if (s.kind != Kind::Value || !fits || s.Has(kInPlay)) return;
    std::copy(value, value + 4, s.start);
    // Turns a relative end into an absolute one: start 2 and end 5 give end 7. The flag is read
    // here, so SetRelative must come before this call.
    if (s.Has(kRelative)) {
        if (s.type == TweenValueType::Quaternion) {
            Quaternion q =
                TweenValueTraits<Quaternion>::Unpack(s.start) * TweenValueTraits<Quaternion>::Unpack(s.end);
            TweenValueTraits<Quaternion>::Pack(q, s.end);
        } else {
            for (int k = 0; k < 4; ++k) s.end[k] += s.start[k];
        }
    }
    s.Set(kResolved, true);
    manager_->WriteValue(s, 0);
}

// With a current value of 10 and an end of 3, the tween runs from 3 to 10, or from 13 to 10 when
// relative.
Tween& Tween::From() {
    BUMPA_TWEEN_SLOT_OR(*this);
    assert(s.kind == Kind::Value && "From() needs a value tween");
    if (s.kind != Kind::Value || s.Has(kInPlay)) return *this;
    float cur[4] = {};
    s.extra->getter(cur);
    // The getter delivers a whole colour; alpha is its fourth component and is moved to where the
    // tween keeps it.
    if (s.type == TweenValueType::Alpha) cur[0] = cur[3];
    float from[4];
    if (s.type == TweenValueType::Quaternion && s.Has(kRelative)) {
        Quaternion q =
            TweenValueTraits<Quaternion>::Unpack(cur) * TweenValueTraits<Quaternion>::Unpack(s.end);
        TweenValueTraits<Quaternion>::Pack(q, from);
    } else {
        for (int k = 0; k < 4; ++k) from[k] = s.Has(kRelative) ? cur[k] + s.end[k] : s.end[k];
    }
    // The end is overwritten only now, because `from` was computed from the old end.
    std::copy(cur, cur + 4, s.end);
    std::copy(from, from + 4, s.start);
    s.Set(kResolved, true);
    manager_->WriteValue(s, 0);
    return *this;
}

Sequence& Sequence::Append(const TweenRef& tween) {
    // A time of -1 means that no time was given; the last argument then chooses between the end of
    // the timeline and the last start.
    if (manager_) manager_->AddToSequence(index_, generation_, tween, -1, false);
    return *this;
}

Sequence& Sequence::Join(const TweenRef& tween) {
    if (manager_) manager_->AddToSequence(index_, generation_, tween, -1, true);
    return *this;
}

Sequence& Sequence::Insert(float atTime, const TweenRef& tween) {
    // Clamping also keeps a negative time from being taken for the "no time given" mark.
    if (manager_) manager_->AddToSequence(index_, generation_, tween, std::max(0.0f, atTime), false);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (manager_) manager_->AddSequenceInterval(index_, generation_, seconds, false);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (manager_) manager_->AddSequenceInterval(index_, generation_, seconds, true);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (manager_) manager_->AddSequenceCallback(index_, generation_, -1, std::move(fn));
    return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
    if (manager_) manager_->AddSequenceCallback(index_, generation_, std::max(0.0f, atTime), std::move(fn));
    return *this;
}

// ---- Sequence building (manager side) ----

namespace {

// A dead sequence is refused silently, a started one with an error. The total is tested as well as
// the flag, so time already counted closes the sequence too.
bool SequenceOpen(const Slot* seq) {
    if (!seq) return false;
    assert(seq->kind == Kind::Sequence);
    if (seq->Has(kInPlay) || seq->Total() > 0) {
        Log::Error("Tween: a sequence cannot change once it has started");
        return false;
    }
    return true;
}

// Entries stay in time order (stable for equal times), the order in which they are driven forwards.
void InsertEntry(TweenExtra& x, SequenceEntry entry) {
    // The upper bound puts a new entry behind those with the same time: a second entry at 1 among
    // 0, 1, 2 lands just before the 2.
    auto at = std::upper_bound(x.entries.begin(), x.entries.end(), entry.start,
                               [](float t, const SequenceEntry& e) { return t < e.start; });
    x.entries.insert(at, std::move(entry));
}

}  // namespace

// Every check comes before the first change to the sequence, so a refused tween leaves it as it
// was.
void TweenManager::AddToSequence(uint32_t seqIndex, uint32_t seqGen, const TweenRef& tween, float atTime,
                                 bool join) {
    Slot* seq = Find(seqIndex, seqGen);
    if (!SequenceOpen(seq)) return;
    // An index means nothing in another manager's pool, so a foreign tween is treated as dead.
    Slot* c = tween.manager_ == this ? Find(tween.index_, tween.generation_) : nullptr;
    if (!c) {
        Log::Error("Tween: cannot add a dead tween to a sequence");
        return;
    }
    if (c->parent != kNone || tween.index_ == seqIndex) {
        Log::Error("Tween: the tween is already in a sequence");
        return;
    }
    if (c->Has(kInPlay) || c->Total() > 0) {
        Log::Error("Tween: a tween that has started cannot join a sequence");
        return;
    }
    // Endless loops would make the length of the whole sequence infinite.
    if (c->loops < 0) {
        Log::Warning("Tween: an endless tween inside a sequence plays one loop");
        c->loops = 1;
    }
    TweenExtra& x = seq->Extra();
    // Appending A (2 s) and B (1 s) starts them at 0 and 2, with the duration at 3. Joining C (4
    // s) then starts it at 2 as well and extends the duration to 6.
    const float start = atTime >= 0 ? atTime : join ? x.sequenceLastStart : seq->duration;
    const float length = c->delay + static_cast<float>(c->FullDuration());
    InsertEntry(x, SequenceEntry{start, tween.index_, tween.generation_, nullptr});
    x.sequenceLastStart = start;
    seq->duration = std::max(seq->duration, start + length);
    // The parent keeps handle and by-target operations from moving the child on its own; the flag
    // locks its timing and lets Compact drop it from the active list.
    c->parent = seqIndex;
    c->Set(kInSequence, true);
    compactDue_ = true;  // it leaves the update list
}

void TweenManager::AddSequenceCallback(uint32_t seqIndex, uint32_t seqGen, float atTime,
                                       std::function<void()> fn) {
    Slot* seq = Find(seqIndex, seqGen);
    if (!SequenceOpen(seq) || !fn) return;
    const float at = atTime >= 0 ? atTime : seq->duration;
    // An entry with index kNone is a callback and takes no time. The last start is left alone, so
    // a Join after a callback still lines up with the last tween.
    InsertEntry(seq->Extra(), SequenceEntry{at, kNone, 0, std::move(fn)});
    seq->duration = std::max(seq->duration, at);
}

void TweenManager::AddSequenceInterval(uint32_t seqIndex, uint32_t seqGen, float seconds, bool prepend) {
    Slot* seq = Find(seqIndex, seqGen);
    // Written as a negation so that NaN is refused too.
    if (!SequenceOpen(seq) || !(seconds > 0)) return;
    if (prepend) {
        TweenExtra& x = seq->Extra();
        // An equal shift keeps the entries in order. The last start moves along, or a later Join
        // would begin too early.
        for (SequenceEntry& e : x.entries) e.start += seconds;
        x.sequenceLastStart += seconds;
    }
    seq->duration += seconds;
}

}  // namespace engine
