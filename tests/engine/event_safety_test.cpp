/*
 * Exercises events whose handlers are removed, added or destroyed around a raise, with components
 * as the owners. Handlers append numbers or words to a shared list, so its content shows who ran
 * and in what order. The runtime fixture is needed because the listeners live on game objects,
 * whose destruction the event has to notice by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/game_object.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

class Listener : public Component {
public:
    BUMPA_COMPONENT(Listener)
    std::vector<int>* seen = nullptr;
    int tag = 0;
    // Packs the listener and the value into one number: tag 2 with value 1 gives 201.
    void OnValue(int v) { seen->push_back(tag * 100 + v); }
};

class EventSafetyTest : public testing_support::RuntimeTest {};

TEST_F(EventSafetyTest, HandlersOfADestroyedObjectAreSkippedNotCalled) {
    Event<int> ev;
    std::vector<int> seen;
    auto* a = GameObject::Create("a")->AddComponent<Listener>();
    auto* b = GameObject::Create("b")->AddComponent<Listener>();
    a->seen = b->seen = &seen;
    a->tag = 1, b->tag = 2;
    ev.Add(a, &Listener::OnValue);  // never removed: the object forgets to unsubscribe
    ev.Add(b, &Listener::OnValue);
    ev.Add(*a, [&](int v) { seen.push_back(v); });  // a lambda that belongs to a
    ev.Raise(1);
    EXPECT_EQ(seen, (std::vector<int>{101, 201, 1}));
    Destroy(&a->gameObject());
    Step(1);
    seen.clear();
    // Both of a's handlers are gone, the member function and the lambda tied to it, without any
    // Remove; b's is the one left.
    EXPECT_EQ(ev.Count(), 1);
    ev.Raise(2);  // under ASan a call into the freed listener would be caught here
    EXPECT_EQ(seen, (std::vector<int>{202}));
    // A new object at the freed address is not mistaken for the old one.
    auto* c = GameObject::Create("c")->AddComponent<Listener>();
    c->seen = &seen;
    c->tag = 3;
    ev.Add(c, &Listener::OnValue);
    ev.Remove(c, &Listener::OnValue);
    seen.clear();
    ev.Raise(3);
    // A call to c would add 303, and a Remove that hit the wrong handler would lose b's 203.
    EXPECT_EQ(seen, (std::vector<int>{203}));
}

TEST_F(EventSafetyTest, AddOnceRunsAtTheNextRaiseOnlyEvenWhenRaisedFromItself) {
    Event<int> ev;
    std::vector<int> seen;
    ev.AddOnce([&](int v) {
        seen.push_back(v);
        ev.Raise(v + 10);  // a nested raise does not run it again
    });
    ev.Add([&](int v) { seen.push_back(-v); });
    ev.Raise(1);
    ev.Raise(2);
    // In the first raise the one-time handler writes 1 and raises 11, which reaches just the
    // second handler and gives -11. The outer raise then goes on with -1, and the second raise
    // gives -2.
    EXPECT_EQ(seen, (std::vector<int>{1, -11, -1, -2}));
    EXPECT_EQ(ev.Count(), 1);

    EventToken once = ev.AddOnce([&](int) { seen.push_back(99); });
    ev.Remove(once);
    seen.clear();
    ev.Raise(5);
    EXPECT_EQ(seen, (std::vector<int>{-5})) << "removed before it ran";
}

TEST_F(EventSafetyTest, AHandlerMayRemoveItselfAndAddOthersWhileItRuns) {
    Event<> ev;
    std::vector<std::string> seen;
    EventToken self;
    // The token is known only once Add returns, so it is declared first and captured by reference.
    self = ev.Add([&] {
        seen.push_back("self");
        ev.Remove(self);
        for (int i = 0; i < 64; ++i) ev.Add([&] { seen.push_back("new"); });  // the list grows under it
        // Still uses a captured reference after the handler was removed and 64 others were added,
        // so the running handler must stay alive even if the list's storage moves.
        seen.push_back("still here");
    });
    ev.Raise();
    EXPECT_EQ(seen, (std::vector<std::string>{"self", "still here"}));
    seen.clear();
    ev.Raise();
    // The added handlers start with this raise, and the removed one no longer runs.
    EXPECT_EQ(seen.size(), 64u);
}

TEST_F(EventSafetyTest, ClearAndRemoveAllTakeEveryMatchingHandler) {
    Event<> ev;
    int calls = 0, owner = 0;
    for (int i = 0; i < 3; ++i) ev.Add([&] { ++calls; });
    ev.Clear();
    ev.Raise();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ev.Count(), 0);
    auto* a = GameObject::Create("a")->AddComponent<Listener>();
    Event<int> values;
    std::vector<int> seen;
    a->seen = &seen;
    values.Add(a, &Listener::OnValue);
    values.Add(a, &Listener::OnValue);
    values.Add([&](int) { ++owner; });
    // The same member was added twice for a, and both entries must go; the lambda has no owner and
    // stays.
    values.RemoveAll(a);
    values.Raise(1);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(owner, 1);
}

}  // namespace
