/*
 * Pins down the order and lifetime rules of events with plain objects and lambdas, without a
 * runtime. Handlers write to a trace, and each test compares that trace with the exact sequence
 * expected. The cases go from plain subscription order to lists edited during a raise, an event
 * destroyed by its own handler, and connections that outlive their event.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::Event;

namespace {

struct Listener {
    std::vector<std::string>* trace;
    std::string name;
    // Name and value together, such as "a7", show both who ran and what was passed.
    void OnRaised(int v) { trace->push_back(name + std::to_string(v)); }
};

TEST(Event, HandlersRunInSubscriptionOrderAndRaiseWithoutHandlersDoesNothing) {
    Event<int> ev;
    ev.Raise(1);
    std::vector<std::string> trace;
    Listener a{&trace, "a"}, b{&trace, "b"};
    ev.Add(&a, &Listener::OnRaised);
    ev.Add([&](int v) { trace.push_back("fn" + std::to_string(v)); });
    ev.Add(&b, &Listener::OnRaised);
    ev.Raise(7);
    EXPECT_EQ(trace, (std::vector<std::string>{"a7", "fn7", "b7"}));
}

TEST(Event, RemovesByObjectAndMemberPairOrByToken) {
    Event<int> ev;
    std::vector<std::string> trace;
    Listener a{&trace, "a"}, b{&trace, "b"};
    ev.Add(&a, &Listener::OnRaised);
    ev.Add(&b, &Listener::OnRaised);
    auto token = ev.Add([&](int) { trace.push_back("fn"); });
    // Both listeners use the same member function, so the object has to be part of the match or b
    // would go too.
    ev.Remove(&a, &Listener::OnRaised);
    ev.Remove(token);
    ev.Remove(token);  // twice is harmless
    ev.Raise(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"b1"}));
}

TEST(Event, ChangesDuringARaise) {
    // Three handlers, 0 to 2, write their index and then call act, which edits the list at one
    // chosen index. The first trace shows what the edit does to the raise in progress, the second
    // what remains afterwards.
    struct Case {
        const char* name;
        // Which handler index does what during the first raise.
        std::function<void(Event<>&, std::vector<engine::EventToken>&, std::vector<int>&, int)> act;
        std::vector<int> firstRaise, secondRaise;
    };
    std::vector<Case> cases = {
        {"self removal",
         [](Event<>& ev, auto& tokens, auto&, int i) {
             if (i == 1) ev.Remove(tokens[1]);
         },
         {0, 1, 2},
         {0, 2}},
        {"removal of a later handler skips it at once",
         [](Event<>& ev, auto& tokens, auto&, int i) {
             // Handler 2 has not run yet when handler 0 removes it, so it is missing from the
             // first trace already.
             if (i == 0) ev.Remove(tokens[2]);
         },
         {0, 1},
         {0, 1}},
        {"removal of an earlier handler",
         [](Event<>& ev, auto& tokens, auto&, int i) {
             // Handler 0 has already run in this raise, so its removal shows only in the second
             // trace.
             if (i == 2) ev.Remove(tokens[0]);
         },
         {0, 1, 2},
         {1, 2}},
        {"an added handler starts with the next raise",
         [](Event<>& ev, auto&, auto& trace, int i) {
             // The new handler writes 9, which no index uses. It joins at the end of the list and
             // is absent from the raise that added it.
             if (i == 0 && ev.Count() == 3) ev.Add([&trace] { trace.push_back(9); });
         },
         {0, 1, 2},
         {0, 1, 2, 9}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Event<> ev;
        std::vector<engine::EventToken> tokens;
        std::vector<int> trace;
        // Lets act edit the list during the first raise alone, so the second one shows the result
        // undisturbed.
        bool first = true;
        for (int i = 0; i < 3; ++i)
            tokens.push_back(ev.Add([&, i] {
                trace.push_back(i);
                if (first) c.act(ev, tokens, trace, i);
            }));
        ev.Raise();
        EXPECT_EQ(trace, c.firstRaise);
        first = false;
        trace.clear();
        ev.Raise();
        EXPECT_EQ(trace, c.secondRaise);
    }
}

TEST(Event, NestedRaiseAndOwnerDestroyedInsideAHandler) {
    auto ev = std::make_unique<Event<int>>();
    std::vector<int> trace;
    ev->Add([&](int depth) {
        trace.push_back(depth);
        if (depth == 0) ev->Raise(1);  // nested
    });
    ev->Add([&](int depth) {
        trace.push_back(10 + depth);
        // The depth test keeps the nested raise from destroying the event; only the outer one
        // does.
        if (depth == 0) ev.reset();  // the owner goes away mid-raise
    });
    ev->Add([&](int depth) { trace.push_back(20 + depth); });
    ev->Raise(0);
    // The nested raise runs through all three handlers (1, 11, 21) before the outer one goes on
    // with 10. The third handler still writes 20 after the event was destroyed, so a raise must
    // not depend on the event object staying alive.
    EXPECT_EQ(trace, (std::vector<int>{0, 1, 11, 21, 10, 20}));
    EXPECT_EQ(ev, nullptr);
}

TEST(Event, ScopedConnectionDisconnectsAndOutlivesItsEventSafely) {
    int calls = 0;
    Event<> ev;
    {
        // The connection ends with this block, so the raise after it adds nothing and calls stays
        // at 1.
        engine::ScopedConnection c(ev, ev.Add([&] { ++calls; }));
        ev.Raise();
    }
    ev.Raise();
    EXPECT_EQ(calls, 1);
    engine::ScopedConnection late;
    {
        Event<> shortLived;
        // Moves the connection to a variable that outlives the event, which is destroyed at the
        // end of this block.
        late = engine::ScopedConnection(shortLived, shortLived.Add([] {}));
    }
    late.Disconnect();  // the event is gone: nothing to do, nothing touched
}

}  // namespace
