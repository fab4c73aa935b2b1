#pragma once
// Routines: C++20 coroutines that hand back wait instructions.
//
//   engine::Routine Blink() {
//       for (;;) {
//           Toggle();
//           co_yield engine::WaitForSeconds{0.5f};
//       }
//   }
//
// A routine does nothing until a runner resumes it. Every wait lasts at least until the next frame.
//
// A lambda coroutine keeps its captures in the lambda object, not in the routine: a routine made from a
// temporary lambda would outlive them. Wrap such lambdas with FromLambda, which moves the lambda into
// the routine.
//
// GCC 12 mishandles temporaries inside a co_yield expression whose destructors matter: a condition
// lambda that captures an owning value (a shared_ptr, a string) frees it twice. Capture pointers or
// references in such a lambda, or build the instruction as a local first and yield it moved:
//
//   engine::WaitUntil untilDone{[request] { return request->IsDone(); }};  // request: a shared_ptr
//   co_yield std::move(untilDone);
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace engine {

class Routine;

struct WaitForNextFrame {};
/// Seconds of scaled game time.
struct WaitForSeconds {
    float seconds = 0;
};
/// Seconds of real time, unaffected by the time scale.
struct WaitForSecondsRealtime {
    float seconds = 0;
};
/// Until the next fixed step has run.
struct WaitForFixedUpdate {};
/// Until the condition holds; tested once a frame.
struct WaitUntil {
    std::function<bool()> condition;
};
/// While the condition holds; tested once a frame.
struct WaitWhile {
    std::function<bool()> condition;
};

/// What a routine hands back at each step. A nested routine runs to its end before the caller resumes.
using WaitInstruction = std::variant<WaitForNextFrame, WaitForSeconds, WaitForSecondsRealtime,
                                     WaitForFixedUpdate, WaitUntil, WaitWhile, std::shared_ptr<Routine>>;

class Routine {
public:
    struct promise_type {
        WaitInstruction current;
        std::exception_ptr error;
        const char* function;  // the coroutine function's signature, as the compiler spells it

        // The compiler constructs the promise from inside the coroutine function, so the default
        // argument names that function: this is what a routine's default key is made of.
        explicit promise_type(std::source_location where = std::source_location::current())
            : function(where.function_name()) {}

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always yield_value(WaitInstruction w) {
            current = std::move(w);
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t) { return yield_value(WaitForNextFrame{}); }
        std::suspend_always yield_value(Routine&& nested) {
            return yield_value(std::make_shared<Routine>(std::move(nested)));
        }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Destroy(); }

    explicit operator bool() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }

    /// Runs to the next wait. Returns false when the routine has ended (or failed; see TakeError).
    bool Resume();
    /// The instruction handed back by the last Resume that returned true.
    WaitInstruction TakeInstruction() { return std::move(h_.promise().current); }
    /// The exception that ended the routine, if any, cleared by the call.
    std::exception_ptr TakeError();

    /// The signature of the coroutine function that made this routine ("" for none).
    std::string_view FunctionSignature() const { return h_ ? h_.promise().function : ""; }
    /// "Class" + "<Method>" of the coroutine function that made it; "" for a free function or none.
    std::string DefaultKey() const;

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    void Destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

/// A routine that owns `fn` (a callable returning a Routine) and runs what it returns.
template <class F>
Routine FromLambda(F fn) {
    co_yield fn();
}

/// The declaring class and method of a compiler-spelled function signature; "" when it has no class.
std::string RoutineKeyFromSignature(std::string_view signature);

}  // namespace engine
