#pragma once
// Resumes routines when their wait instructions are met. Started routines run at once to their first
// wait; after that they are resumed in the routine phase of a frame (after the frame step) or, for
// WaitForFixedUpdate, after the next fixed step. A routine may belong to an object: it ends when the
// object is destroyed or deactivated. Routines are indexed by id and by owner as well as listed in start
// order, so stopping one, or all of an object's, costs what is stopped, not what runs.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/flat_map.h"
#include "engine/core/object.h"
#include "engine/core/scratch_list.h"
#include "engine/routines/routine.h"

namespace engine {

struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

class RoutineRunner {
public:
    explicit RoutineRunner(const Clock& clock) : clock_(clock) {}
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    /// Starts the routine and runs it to its first wait. `owner` may be null (the routine then
    /// belongs to nobody and runs until it ends or is stopped).
    RoutineId Start(Routine routine, const Object* owner = nullptr);
    /// Ends the routine without resuming it again; unknown or finished ids are ignored.
    void Stop(RoutineId id);
    void StopAll(const Object* owner);
    bool IsRunning(RoutineId id) const;
    int RunningCount() const;

    /// The routine phase of a frame.
    void StepFrame();
    /// Resumes the routines waiting for the fixed step that has just run.
    void StepFixed();
    /// Ends every routine.
    void Clear();

private:
    enum class WaitKind : uint8_t { Frame, Seconds, Realtime, Fixed, Until, While };
    struct Entry {
        uint64_t id = 0;
        HandleId owner;
        bool hasOwner = false;
        bool dead = false;
        WaitKind kind = WaitKind::Frame;
        int64_t yieldFrame = 0;
        uint64_t readyFixedStep = 0;
        double until = 0;
        std::function<bool()> condition;
        std::vector<std::shared_ptr<Routine>> stack;  // the started routine, then nested ones
        size_t ownerSlot = 0;                         // place in byOwner_'s list of the owner
    };

    void Advance(Entry& e);
    void SetWait(Entry& e, WaitInstruction&& w);
    bool Ready(const Entry& e) const;
    /// Marks the routine ended and drops it from the indexes; its memory goes at the next compaction.
    void End(Entry& e);
    void CompactIfIdle();
    static uint64_t OwnerKey(HandleId h) { return (uint64_t(h.generation) << 32) | h.index; }

    const Clock& clock_;
    std::vector<std::unique_ptr<Entry>> entries_;  // start order
    std::vector<std::unique_ptr<Entry>> spare_;    // ended, for re-use
    ScratchList<std::unique_ptr<Entry>> dying_;
    FlatMap<uint64_t, Entry*> byId_;  // ids only grow: new ones go on the end
    std::unordered_map<uint64_t, std::vector<Entry*>> byOwner_;
    int running_ = 0;
    uint64_t nextId_ = 1;
    uint64_t fixedSteps_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
