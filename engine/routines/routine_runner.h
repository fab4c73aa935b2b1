#pragma once
// Resumes routines when their wait instructions are met. Started routines run at once to their first
// wait; after that they are resumed in the routine phase of a frame (after the frame step) or, for
// WaitForFixedUpdate, after the next fixed step. A routine may belong to an object: it ends when the
// object is destroyed or deactivated.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/routines/routine.h"
#include "engine/scene/object.h"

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
    };

    void Advance(size_t index);
    void SetWait(Entry& e, WaitInstruction&& w);
    bool Ready(const Entry& e) const;
    void CompactIfIdle();

    const Clock& clock_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
    uint64_t fixedSteps_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
