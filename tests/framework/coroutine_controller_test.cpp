/*
 * Covers the coroutine controller, which runs routines under string keys and reports their start
 * and finish. The fixture listens to both events and turns them into readable lines, so tests can
 * check the order as well as the outcome. A routine started here does nothing until the next
 * frame, so tests start it, step the runtime, and then look at the step counter, the events or the
 * callbacks. The tests cover refusal and override of a key in use, stopping during a wait, delays
 * in real and game time, and survival of a scene load.
 */
#include "framework/routines/coroutine_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/routines/coroutine_worker.h"
#include "support/runtime_fixture.h"

using namespace KestroCoroutine;
using engine::Routine;

namespace {

// Supplies routines whose progress shows in one shared counter. The class and method names also
// matter, as the key of an unkeyed routine is built from them.
class Spawner {
public:
    int steps = 0;
    // Never ends by itself and counts once a frame, so the counter tells how many frames it ran,
    // summed over all running copies.
    Routine CountRoutine() {
        for (;;) {
            ++steps;
            co_yield nullptr;
        }
    }
    // Counts once before the wait and once after it, so a counter of 1 means that it was still
    // waiting or was stopped there.
    Routine TwoSecondRoutine() {
        ++steps;
        co_yield engine::WaitForSeconds{2.0f};
        ++steps;
    }
    // Ends in its very first step without yielding.
    Routine ShortRoutine() {
        ++steps;
        co_return;
    }
};

class CoroutineControllerTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        KestroLog::KesLog::IsDebugModeOn = true;
        // The controller's events are reached through static calls and outlast the fixture, while
        // both handlers hold this. The tokens are kept so that TearDown can take them off again.
        started = CoroutineController::CoroutineStarted().Add(
            [this](KesCoroutine* c) { events.push_back("start " + c->Key); });
        finished = CoroutineController::CoroutineFinished().Add([this](KesCoroutine* c, bool stopped) {
            events.push_back(std::string(stopped ? "stopped " : "ended ") + c->Key);
        });
    }
    void TearDown() override {
        CoroutineController::CoroutineStarted().Remove(started);
        CoroutineController::CoroutineFinished().Remove(finished);
        // The debug switch is global, so it is put back for the tests that run afterwards.
        KestroLog::KesLog::IsDebugModeOn = false;
        RuntimeTest::TearDown();
    }
    std::vector<std::string> events;
    engine::EventToken started, finished;
    Spawner s;
};

TEST_F(CoroutineControllerTest, AnUnkeyedRoutineIsSinglePerMethod) {
    // The routine passed in serves only to name the key. Its body does not run, as the counter
    // still being 0 below shows.
    std::string key = CoroutineController::GenerateKey(s.CountRoutine());
    EXPECT_EQ(key, "Spawner<CountRoutine>");
    CoroutineController::StartCoroutine(s.CountRoutine());
    EXPECT_EQ(s.steps, 0) << "the first step runs on the next frame";
    Step();
    EXPECT_EQ(s.steps, 1);
    CoroutineController::StartCoroutine(s.CountRoutine());
    EXPECT_TRUE(
        log.Contains(engine::LogType::Error, "Coroutine ALREADY exists! Key: " + key +
                                                 "\nHint: You can override it or if you want multiple "
                                                 "instances then give this coroutine a key!"));
    Step();
    EXPECT_EQ(s.steps, 2) << "the second start was refused";

    CoroutineController::StartCoroutine(s.CountRoutine(), true);
    // An override reports the stop of the old run before the start of the new one. The refused
    // start in between left no event.
    EXPECT_EQ(events, (std::vector<std::string>{"start " + key, "stopped " + key, "start " + key}));
    Step(2);
    EXPECT_EQ(s.steps, 4) << "the first run stopped (it would make 6), the override runs";
    // Again the fresh routine is only a way to name the key; asking does not start it.
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning(s.CountRoutine()));
    EXPECT_EQ(CoroutineWorker::Instance().ActiveCoroutines, std::vector<std::string>{key});
}

TEST_F(CoroutineControllerTest, StopDuringAWaitReportsAtOnceAndCallsBackAfterTheWait) {
    std::vector<bool> callbacks;
    CoroutineController::StartCoroutine(s.TwoSecondRoutine(), "two", false,
                                        [&](bool stopped) { callbacks.push_back(stopped); });
    // The first frame runs the routine up to its wait, so the stop below falls inside the two
    // seconds.
    Step(2);
    EXPECT_EQ(s.steps, 1);
    CoroutineController::StopCoroutine("two");
    EXPECT_EQ(events.back(), "stopped two");
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("two"));
    EXPECT_TRUE(callbacks.empty());
    // 2.1 s carries the clock past the 2 s wait. Only then is the callback told of the stop,
    // although the event came at once.
    StepSeconds(2.1);
    EXPECT_EQ(callbacks, std::vector<bool>{true});
    EXPECT_EQ(s.steps, 1) << "the next step never runs";

    // The key is free at once and a late finish of the stopped run leaves a new one alone.
    CoroutineController::StartCoroutine(s.CountRoutine(), "two");
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("two"));
}

TEST_F(CoroutineControllerTest, ANormalEndCallsBackWhileStillRegisteredButNotRunning) {
    // Both start at the opposite of what is expected, so a callback that never came would fail the
    // test too.
    bool runningInCallback = true, registeredInCallback = false;
    CoroutineController::StartCoroutine(s.ShortRoutine(), "short", false, [&](bool stopped) {
        EXPECT_FALSE(stopped);
        runningInCallback = CoroutineController::IsCoroutineRunning("short");
        registeredInCallback = CoroutineController::Coroutines().count("short") == 1;
    });
    Step(2);
    EXPECT_FALSE(runningInCallback);
    EXPECT_TRUE(registeredInCallback);
    EXPECT_EQ(events.back(), "ended short");
    EXPECT_EQ(CoroutineController::Coroutines().count("short"), 0u);
}

TEST_F(CoroutineControllerTest, StoppingAbsentRoutinesAndUnknownKeys) {
    // Emptied first, because the next check wants no lines at all: stopping an empty routine is
    // silent, while an unknown key is logged as an error.
    log.Clear();
    CoroutineController::StopCoroutine(Routine{});
    EXPECT_TRUE(log.Lines().empty());
    CoroutineController::StopCoroutine("nope");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Coroutine does NOT exist! Key: nope"));
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("never"));
}

TEST_F(CoroutineControllerTest, DelayedActionsCountRealOrGameTime) {
    int realFired = 0, gameFired = 0;
    clock().SetTimeScale(0);
    CoroutineController::DoAfterGivenTime(1.0f, [&] { ++realFired; });
    // The last argument, false, makes this delay count game time. The call above leaves it out and
    // gets real time.
    CoroutineController::DoAfterGivenTime(
        1.0f, [&] { ++gameFired; }, std::nullopt, false, false);
    // With the time scale at 0, 1.5 s of real time pass and no game time, so only the first delay
    // of 1 s runs out.
    StepSeconds(1.5);
    EXPECT_EQ(realFired, 1);
    EXPECT_EQ(gameFired, 0);
    clock().SetTimeScale(1);
    StepSeconds(1.1);
    EXPECT_EQ(gameFired, 1);
}

TEST_F(CoroutineControllerTest, OverridingAKeyedDelayRestartsTheTimer) {
    std::vector<int> fired;
    CoroutineController::DoAfterGivenTime(
        1.0f, [&] { fired.push_back(1); }, "timer");
    StepSeconds(0.5);
    CoroutineController::DoAfterGivenTime(
        1.0f, [&] { fired.push_back(2); }, "timer", true);
    // 1.2 s after the start: the first timer would have fired at 1.0, but the override began a new
    // second at 0.5, so it is due at 1.5.
    StepSeconds(0.7);
    EXPECT_TRUE(fired.empty());
    StepSeconds(0.5);
    EXPECT_EQ(fired, std::vector<int>{2});

    ActionExtensions::DoAfterGivenTime([&] { fired.push_back(3); }, 1.0f, "ext");
    ActionExtensions::DoAfterGivenTime([&] { fired.push_back(4); }, 0.1f, "ext");  // refused: never overrides
    // Long enough for both delays. Had the second call been accepted, 4 would be in the list.
    StepSeconds(1.2);
    EXPECT_EQ(fired, (std::vector<int>{2, 3}));
}

TEST_F(CoroutineControllerTest, FixedStepAndConditionActions) {
    bool ready = false;
    int afterFixed = 0, afterCondition = 0;
    CoroutineController::DoAfterFixedUpdate([&] { ++afterFixed; });
    CoroutineController::DoAfterCondition([&] { return ready; }, [&] { ++afterCondition; }, "cond");
    // Three frames pass so that a fixed-update action repeating itself would show as more than 1.
    Step(3, 0.01f);
    EXPECT_EQ(afterFixed, 1);
    EXPECT_EQ(afterCondition, 0);
    EXPECT_TRUE(CoroutineController::IsCoroutineRunning("cond"));
    ready = true;
    Step(3);
    EXPECT_EQ(afterCondition, 1);
    EXPECT_FALSE(CoroutineController::IsCoroutineRunning("cond"));

    // A condition that owns its state: freed exactly once, when the wait ends (ASan checks the count).
    auto owned = std::make_shared<bool>(false);
    std::weak_ptr<bool> watch = owned;
    CoroutineController::DoAfterCondition([owned] { return *owned; }, [&] { ++afterCondition; });
    // A plain pointer, because a shared one would keep the flag alive and spoil the check below.
    // It may be used only while the waiting routine still holds the condition.
    bool* flag = owned.get();
    owned.reset();
    // With the flag still false the condition is tested and must be kept, not freed after the
    // first look.
    Step(2);
    *flag = true;
    Step(2);
    EXPECT_EQ(afterCondition, 2);
    EXPECT_TRUE(watch.expired());
}

TEST_F(CoroutineControllerTest, RoutinesOutliveASceneLoad) {
    scene().RegisterScene("Next", [](engine::Scene&) {});
    CoroutineController::StartCoroutine(s.CountRoutine());
    Step(2);
    scene().LoadScene("Next");
    Step(2);
    // Two frames before the load and two after it: the routine lost none and was not started
    // twice.
    EXPECT_EQ(s.steps, 4);
    EXPECT_NE(scene().FindRoot("_CoroutineWorker"), nullptr);
}

}  // namespace
