#pragma once
// Process-wide state that outlives a runtime (the statics of facades, settings read once) registers
// here how it returns to a fresh start, next to the statics themselves. Reset() runs every registered
// reset in registration order. The game has one runtime per process and never needs it; tests, which
// share one process in any order, call it before each test.
namespace engine {

class ProcessState {
public:
    using ResetFn = void (*)();
    /// Registers `reset` (once; a second registration of the same function is ignored). Returns true, so
    /// that a static initialiser next to the statics can do it: `static const bool r = Register(&Reset);`
    static bool Register(ResetFn reset);
    static void Reset();
};

}  // namespace engine
