/*
 * Drives coroutine routines through a runtime whose frames are stepped by hand and checks when
 * each kind of wait lets go. Worker writes the frame count into its trace as it resumes, so a test
 * can compare the exact frame of every wait. Starting a routine runs it up to its first wait, and
 * later progress happens inside Step. The remaining tests cover how routines stop with their
 * owner, what a thrown exception leads to, how default keys are formed and how long a condition
 * keeps the state it owns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routines/routine.h"
#include "engine/scene/game_object.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

class Worker : public Component {
public:
    BUMPA_COMPONENT(Worker)
    std::vector<std::string> trace;

    Routine WaitsRoutine() {
        trace.push_back("begin@" + std::to_string(Runtime::Current().clock().FrameCount()));
        co_yield nullptr;
        trace.push_back("frame@" + std::to_string(Runtime::Current().clock().FrameCount()));
        co_yield WaitForSeconds{1.0f};
        trace.push_back("game@" + std::to_string(Runtime::Current().clock().FrameCount()));
        // Yielding another routine runs it to its end before this one goes on.
        co_yield Child();
        trace.push_back("after child@" + std::to_string(Runtime::Current().clock().FrameCount()));
    }
    Routine Child() {
        trace.push_back("child");
        co_yield WaitForSecondsRealtime{0.5f};
        trace.push_back("child end@" + std::to_string(Runtime::Current().clock().FrameCount()));
    }
    // Has no end of its own, so it stops only through its id, its owner or the runner.
    Routine Forever() {
        for (;;) {
            trace.push_back("tick");
            co_yield nullptr;
        }
    }
    // The wait comes first so that the exception is thrown during a later Step, not inside
    // StartRoutine.
    Routine Throws() {
        co_yield nullptr;
        throw std::runtime_error("boom");
    }
};

Routine FreeRoutine() {
    co_return;
}

class RoutineTest : public testing_support::RuntimeTest {};

TEST_F(RoutineTest, WaitInstructionsAndNestedRoutines) {
    auto* w = GameObject::Create("w")->AddComponent<Worker>();
    Step(1, 0.1f);  // frame 1
    w->StartRoutine(w->WaitsRoutine());
    EXPECT_EQ(w->trace, (std::vector<std::string>{"begin@1"})) << "a started routine runs to its first wait";
    Step(1, 0.1f);   // frame 2
    Step(10, 0.1f);  // frames 3..12: one second of game time has passed at frame 12
    // The child begins in frame 12 and waits five frames of 0.1 s. Both its end and the parent's
    // resumption fall in frame 17, with no extra frame between them.
    Step(5, 0.1f);   // real time wait of 0.5 s: ends at frame 17
    EXPECT_EQ(w->trace, (std::vector<std::string>{"begin@1", "frame@2", "game@12", "child", "child end@17",
                                                  "after child@17"}));
}

TEST_F(RoutineTest, RealTimeWaitsIgnoreTheTimeScaleAndGameTimeWaitsDoNot) {
    int real = 0, game = 0;
    // A coroutine lambda reads its captures from the closure object, so the closure is a named
    // local that outlives the routine.
    auto realRoutine = [&]() -> Routine {
        co_yield WaitForSecondsRealtime{1.0f};
        ++real;
    };
    auto gameRoutine = [&]() -> Routine {
        co_yield WaitForSeconds{1.0f};
        ++game;
    };
    runtime->routines().Start(realRoutine());
    runtime->routines().Start(gameRoutine());
    clock().SetTimeScale(0);
    StepSeconds(2.0);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(game, 0);
    clock().SetTimeScale(1);
    StepSeconds(1.1);
    EXPECT_EQ(game, 1);
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnerAndCanBeStopped) {
    GameObject* o = GameObject::Create("w");
    auto* w = o->AddComponent<Worker>();
    RoutineId id = w->StartRoutine(w->Forever());
    Step(2);
    EXPECT_TRUE(runtime->routines().IsRunning(id));
    o->SetActive(false);
    EXPECT_FALSE(runtime->routines().IsRunning(id)) << "deactivation ends the object's routines";
    o->SetActive(true);
    id = w->StartRoutine(w->Forever());
    w->StopRoutine(id);
    size_t ticks = w->trace.size();
    Step(2);
    EXPECT_EQ(w->trace.size(), ticks);
    w->StartRoutine(w->Forever());
    // The object goes at the end of a frame, so steps must follow before the count can reach zero.
    Destroy(o);
    Step(3);
    EXPECT_EQ(runtime->routines().RunningCount(), 0);
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEnds) {
    auto* w = GameObject::Create("w")->AddComponent<Worker>();
    RoutineId id = w->StartRoutine(w->Throws());
    Step(2);
    EXPECT_FALSE(runtime->routines().IsRunning(id));
    EXPECT_TRUE(log.Contains(LogType::Exception, "boom"));
}

TEST_F(RoutineTest, WaitUntilAndFixedStep) {
    bool flag = false;
    int after = 0, fixed = 0;
    runtime->routines().Start(FromLambda([&]() -> Routine {
        co_yield WaitUntil{[&] { return flag; }};
        ++after;
    }));
    // FromLambda takes the lambda itself here, since a temporary closure called directly would be
    // gone before the routine resumed.
    runtime->routines().Start(FromLambda([&]() -> Routine {
        co_yield WaitForFixedUpdate{};
        ++fixed;
    }));
    // Three frames of 0.01 s make 0.03 s, enough for one fixed step of 0.02 s.
    Step(3, 0.01f);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(fixed, 1);
    flag = true;
    Step(1);
    EXPECT_EQ(after, 1);
}

TEST(RoutineKey, NamesTheDeclaringClassAndMethod) {
    Worker w;
    EXPECT_EQ(w.Forever().DefaultKey(), "Worker<Forever>");
    EXPECT_EQ(w.Forever().DefaultKey(), w.Forever().DefaultKey());
    EXPECT_NE(w.Forever().DefaultKey(), w.Child().DefaultKey());
    EXPECT_EQ(FreeRoutine().DefaultKey(), "");
    struct Case {
        const char* signature;
        const char* key;
    };
    // Return type, namespace and arguments are dropped, while class template arguments stay. A
    // function outside a class gives an empty key.
    for (auto c : std::vector<Case>{
             {"engine::Routine ns::Panel::ShowRoutine(int, std::string)", "Panel<ShowRoutine>"},
             {"engine::Routine ns::Box<int>::OpenRoutine() [with T = int]", "Box<int><OpenRoutine>"},
             {"engine::Routine Free()", ""},
             {"ns::Panel::Show()::<lambda()>", "Panel<Show><lambda>"},
             {"", ""},
         })
        EXPECT_EQ(RoutineKeyFromSignature(c.signature), c.key) << c.signature;
}

}  // namespace

namespace {

// Guards the rule written in routine.h: an instruction built as a local and yielded moved keeps what
// its condition owns alive exactly as long as the wait (the sanitizers catch a double free here).
engine::Routine WaitsOnOwnedState(std::shared_ptr<bool> done, int* after) {
    // The lambda copies the shared pointer, so the condition is an owner too, next to the
    // parameter kept in the coroutine frame. The flag can expire only when both are gone.
    engine::WaitUntil until{[done] { return *done; }};
    co_yield std::move(until);
    ++*after;
}

class RoutineOwnershipTest : public testing_support::RuntimeTest {};

TEST_F(RoutineOwnershipTest, AConditionOwningStateKeepsItForTheWaitOnly) {
    auto done = std::make_shared<bool>(false);
    std::weak_ptr<bool> watch = done;
    int after = 0;
    runtime->routines().Start(WaitsOnOwnedState(done, &after));
    done.reset();
    Step(2);
    ASSERT_FALSE(watch.expired()) << "the waiting condition owns it";
    *watch.lock() = true;
    Step(1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(watch.expired()) << "released once the routine ended";
}

}  // namespace
